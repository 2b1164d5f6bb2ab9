/*
 * Exercises the name and tag enumerators through their COM interfaces: Next, Skip, Reset and
 * Clone, with short counts, refused arguments and failing allocations. Small helpers build a
 * container in runtime memory, hand it to the make function and attach the result to a smart
 * pointer. The fixture resets the simulated runtime, notes the live counts and compares them after
 * the test, so a leaked object or block fails even a test that does not look for one.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "com/CZUComPtr.h"
#include "com/CkxSysEnumItemNamesSTL.h"
#include "com/CkxSysEnumPropertyTagsSTL.h"
#include "support/LiveCounts.h"
#include "support/WideText.h"
#include "vornSim.h"
#include "winapi_test.h"

using namespace zu::com;

namespace {

OwnedItemNames namesOf(std::initializer_list<const char *> names) {
    OwnedItemNames list = makeRuntimeObject<ItemNameList>();
    for (const char *name : names)
        list->emplace_back(name);
    return list;
}

// A snapshot as a bag makes it: distinct tags, ascending.
OwnedTagSet tagsOf(std::initializer_list<ULONG> tags) {
    OwnedTagSet set = makeRuntimeObject<TagSet>(tags);
    std::sort(set->begin(), set->end());
    return set;
}

CZUComPtr<IkxSysEnumStringList> nameEnumerator(std::initializer_list<const char *> names) {
    // The made enumerator already carries the reference meant for the caller, so attach takes it
    // over; the adding constructor would leave one too many and the object would leak.
    return CZUComPtr<IkxSysEnumStringList>::attach(makeItemNameEnumerator(namesOf(names)));
}

CZUComPtr<IkxSysEnumPropertyTag> tagEnumerator(std::initializer_list<ULONG> tags) {
    return CZUComPtr<IkxSysEnumPropertyTag>::attach(makePropertyTagEnumerator(tagsOf(tags)));
}

// Takes every name that Next(1) hands out, freeing the strings.
std::vector<std::string> drain(IkxSysEnumStringList *names) {
    std::vector<std::string> out;
    BSTR name = nullptr;
    // With a count of one the third argument may be null. The loop stops at the first status other
    // than S_OK, so a failure ends it just as the end of the list does.
    while (names->Next(1, &name, nullptr) == S_OK) {
        out.push_back(narrow(name));
        SysFreeString(name);
    }
    return out;
}

class EnumeratorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset comes first so that the counts noted next belong to a fresh runtime.
        vornSimReset();
        atStart_ = LiveCounts::now();
    }
    void TearDown() override {
        // Turns off a failure that a test left armed before the counts are compared. The test's
        // own smart pointers are locals and have let go by now.
        vornSimFailAllocations(0, 0);
        expectObjectsAndBlocksBack(atStart_);
    }
    LiveCounts atStart_;
};

TEST_F(EnumeratorTest, NextOfOneNameThenNothingLeft) {
    auto names = nameEnumerator({"0000abcd"});
    BSTR name = nullptr;
    EXPECT_EQ(names->Next(1, &name, nullptr), S_OK);
    EXPECT_EQ(narrow(name), "0000abcd");
    EXPECT_EQ(SysStringLen(name), 8u);
    SysFreeString(name);

    name = nullptr;
    // Starts at a value Next would not give, to show that the count is written even when nothing
    // is fetched.
    ULONG fetched = 99;
    EXPECT_EQ(names->Next(1, &name, nullptr), S_FALSE);
    EXPECT_EQ(names->Next(1, &name, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    EXPECT_EQ(name, nullptr);
}

TEST_F(EnumeratorTest, NamesComeInListOrder) {
    auto names = nameEnumerator({"00000003", "00000001", "00000002"});
    BSTR got[4] = {};
    ULONG fetched = 0;
    // Four are asked for and three exist: S_FALSE reports the short count, and the three strings
    // still belong to the caller.
    EXPECT_EQ(names->Next(4, got, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 3u);
    EXPECT_EQ(narrow(got[0]) + narrow(got[1]) + narrow(got[2]), "000000030000000100000002");
    for (ULONG i = 0; i < fetched; ++i)
        SysFreeString(got[i]);
}

TEST_F(EnumeratorTest, TagsComeAscendingAndShortCountsAreReported) {
    auto tags = tagEnumerator({0x1006000, 0x1001000});
    ULONG got[3] = {};
    ULONG fetched = 0;
    EXPECT_EQ(tags->Next(3, got, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(got[0], 0x1001000u);
    EXPECT_EQ(got[1], 0x1006000u);
}

TEST_F(EnumeratorTest, NextRefusesMissingArgumentsBeforeAnythingElse) {
    auto tags = tagEnumerator({1, 2});
    ULONG got[2] = {};
    ULONG fetched = 99;
    // The count may be left out only when exactly one item is asked for; zero and two both need
    // it.
    EXPECT_EQ(tags->Next(0, got, nullptr), E_POINTER);
    EXPECT_EQ(tags->Next(2, got, nullptr), E_POINTER);
    EXPECT_EQ(tags->Next(1, nullptr, &fetched), E_POINTER);
    EXPECT_EQ(tags->Next(0, got, &fetched), S_OK);
    EXPECT_EQ(fetched, 0u);
    // None of the refused calls moved the cursor.
    EXPECT_EQ(tags->Next(2, got, &fetched), S_OK);
    EXPECT_EQ(got[0], 1u);
}

TEST_F(EnumeratorTest, SkipAndResetMoveTheCursor) {
    // Each row starts from Reset on the tags 10 and 20. Skipping 2 lands exactly on the end and
    // still succeeds; skipping 3 runs past it, gives S_FALSE and leaves the cursor at the end.
    struct Case {
        ULONG skip;
        HRESULT result;
        ULONG next; // the tag Next then gives, 0 for none
    } cases[] = {{0, S_OK, 10}, {1, S_OK, 20}, {2, S_OK, 0}, {3, S_FALSE, 0}, {0xFFFFFFFFu, S_FALSE, 0}};
    auto tags = tagEnumerator({10, 20});
    for (const Case &c : cases) {
        EXPECT_EQ(tags->Reset(), S_OK);
        EXPECT_EQ(tags->Skip(c.skip), c.result) << c.skip;
        ULONG tag = 0;
        EXPECT_EQ(tags->Next(1, &tag, nullptr), c.next != 0 ? S_OK : S_FALSE) << c.skip;
        if (c.next != 0) {
            EXPECT_EQ(tag, c.next);
        }
    }
}

TEST_F(EnumeratorTest, AnEnumeratorWithoutContainerFails) {
    // Making an enumerator from an empty owner succeeds; the missing container shows only when a
    // method is called.
    auto names = CZUComPtr<IkxSysEnumStringList>::attach(makeItemNameEnumerator(OwnedItemNames()));
    BSTR name = nullptr;
    ULONG fetched = 0;
    EXPECT_EQ(names->Next(1, &name, &fetched), E_FAIL);
    EXPECT_EQ(names->Skip(1), E_FAIL);
    EXPECT_EQ(names->Reset(), E_FAIL);
}

TEST_F(EnumeratorTest, CloneContinuesFromTheSourcePositionIndependently) {
    auto names = nameEnumerator({"a", "b", "c"});
    EXPECT_EQ(names->Skip(1), S_OK);
    CZUComPtr<IkxSysEnumStringList> clone;
    ASSERT_EQ(names->Clone(clone.put()), S_OK);
    // Draining the source to its end must not move the clone, which still stands on "b".
    EXPECT_EQ(drain(names.get()), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(drain(clone.get()), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(clone->Reset(), S_OK);
    EXPECT_EQ(drain(clone.get()), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(EnumeratorTest, ClonesKeepTheSharedContainerAliveAfterTheSourceGoes) {
    auto tags = tagEnumerator({5, 6});
    CZUComPtr<IkxSysEnumPropertyTag> clone, cloneOfClone;
    ASSERT_EQ(tags->Clone(clone.put()), S_OK);
    ASSERT_EQ(clone->Clone(cloneOfClone.put()), S_OK);
    // Counted with the source and both clones alive, so an unchanged number after the source
    // pointer is reset means that no object was destroyed.
    const uint32_t objects = liveObjectCount();
    tags.reset();
    EXPECT_EQ(liveObjectCount(), objects); // the source lives on for its clones
    clone.reset();
    ULONG got[2] = {};
    ULONG fetched = 0;
    EXPECT_EQ(cloneOfClone->Next(2, got, &fetched), S_OK);
    EXPECT_EQ(got[0] + got[1], 11u);
    cloneOfClone.reset();
    // TearDown checks that the container and all three objects are gone.
}

TEST_F(EnumeratorTest, CloneAnswersTheEnumeratorInterfaceOnly) {
    auto tags = tagEnumerator({1});
    CZUComPtr<IkxSysEnumPropertyTag> clone;
    ASSERT_EQ(tags->Clone(clone.put()), S_OK);
    void *out = nullptr;
    EXPECT_EQ(clone->QueryInterface(IID_IUnknown, &out), S_OK);
    EXPECT_EQ(out, clone.get());
    static_cast<IUnknown *>(out)->Release();
    EXPECT_EQ(clone->QueryInterface(IID_IkxSysEnumStringList, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
}

TEST_F(EnumeratorTest, CloneFailuresLeaveOutNull) {
    auto names = nameEnumerator({"a"});
    EXPECT_EQ(names->Clone(nullptr), E_POINTER);
    vornSimFailAllocations(0, 1);
    // The out pointer starts non-null, so the null found afterwards must have been written by the
    // failed Clone.
    IkxSysEnumStringList *clone = names.get();
    EXPECT_EQ(names->Clone(&clone), E_OUTOFMEMORY);
    EXPECT_EQ(clone, nullptr);
}

TEST_F(EnumeratorTest, AFailedMakeLeavesTheContainerWithTheCaller) {
    OwnedTagSet tags = tagsOf({1, 2});
    vornSimFailAllocations(0, 1);
    try {
        // std::move is only a cast: the container changes hands inside the call, and the failure
        // comes before that, so tags can still be read below.
        makePropertyTagEnumerator(std::move(tags));
        FAIL() << "no status thrown";
    } catch (HRESULT status) {
        EXPECT_EQ(status, E_OUTOFMEMORY);
    }
    vornSimFailAllocations(0, 0);
    ASSERT_NE(tags, nullptr);
    EXPECT_EQ(tags->size(), 2u);
}

#ifndef _WIN32
TEST_F(EnumeratorTest, AFailedNameCopyHandsOutNothingAndLosesNothing) {
    auto names = nameEnumerator({"a", "b", "c"});
    const uint32_t stringsAtStart = winapiLiveStrings();
    BSTR got[3] = {};
    ULONG fetched = 99;
    winapiFailStringAllocations(1, 1); // the second name cannot be copied
    EXPECT_EQ(names->Next(3, got, &fetched), E_OUTOFMEMORY);
    winapiFailStringAllocations(0, 0);
    EXPECT_EQ(fetched, 0u);
    EXPECT_EQ(got[0], nullptr);
    // The copy of "a" had succeeded before "b" failed, so an equal count shows that it was freed
    // again.
    EXPECT_EQ(winapiLiveStrings(), stringsAtStart);
    // The names of the failed call are still to come.
    EXPECT_EQ(drain(names.get()), (std::vector<std::string>{"a", "b", "c"}));
}
#endif

} // namespace
