// Running out of memory at each allocation of an operation in turn: every attempt answers
// E_OUTOFMEMORY and leaves the bag as it was, until the operation gets all it needs.
#include <functional>

#include "BagTestSupport.h"
#include "support/FakeBag.h"
#include "StringFaults.h"

namespace bagtest {

using testbags::FakeBag;
namespace {

using zu::com::CZUComPtr;
using Bag = zu::com::CZUComObject<zu::propertybag::CkxDynamicPropertyBag>;

// Adds to the bag fixture a loop that makes each allocation fail in turn, and helpers that bring a
// bag to a known state and check that a failed operation left it there.
class OutOfMemoryTest : public BagTest {
protected:
    // Fails the first, then the second, ... allocation of operation() until it succeeds.
    static void failEachRuntimeAllocation(const std::function<HRESULT()> &operation,
                                          const std::function<void()> &expectUnchanged) {
        // Counts the allocations let through before one fails. An operation that needs two fails
        // at 0 and at 1 and succeeds at 2; the bound of 200 ends a loop that would never succeed.
        for (uint32_t succeeding = 0;; ++succeeding) {
            ASSERT_LT(succeeding, 200u) << "never succeeded";
            vornSimFailAllocations(succeeding, 1);
            const HRESULT status = operation();
            // Switched off before anything is checked, because the checks allocate too, for
            // instance when they enumerate tags.
            vornSimFailAllocations(0, 0);
            if (status == S_OK) {
                // Success on the first round would mean that no failure was ever met, and the test
                // would prove nothing.
                EXPECT_GT(succeeding, 0u) << "the operation allocates nothing";
                return;
            }
            EXPECT_EQ(status, E_OUTOFMEMORY) << "after " << succeeding << " allocations";
            expectUnchanged();
        }
    }

    static BagPtr bagWithOneValue() {
        BagPtr bag = newBag();
        EXPECT_EQ(bag->SetLong(5, 5), S_OK);
        // Setting the value marked it; with the marks cleared, any mark found later comes from the
        // operation under test.
        EXPECT_EQ(bag->ClearChanges(), S_OK);
        return bag;
    }
    static void expectOnlyTheOneValue(IkxSysPropertyBag4 *bag) { expectTheValueAmong(bag, {5}); }
    static void expectTheValueAmong(IkxSysPropertyBag4 *bag, const std::vector<ULONG> &tags) {
        EXPECT_EQ(tagsOf(bag), tags);
        EXPECT_TRUE(changedTagsOf(bag).empty());
        LONG value = 0;
        EXPECT_EQ(bag->GetLong(5, &value), S_OK);
        EXPECT_EQ(value, 5);
    }
    // Adds unchanged filler tags above every other until no new tag fits without more memory;
    // returns every tag then held.
    static std::vector<ULONG> fillUntilFull(IkxSysPropertyBag4 *bag) {
        for (ULONG filler = 1000;; ++filler) {
            // With every allocation failing, a new tag goes in only if it fits the memory the bag
            // already has, so the first refusal means that the bag is full.
            vornSimFailAllocations(0, 0xFFFFFFFFu);
            const HRESULT status = bag->SetBool(filler, TRUE); // the smallest value there is
            vornSimFailAllocations(0, 0);
            if (status != S_OK) {
                EXPECT_EQ(status, E_OUTOFMEMORY);
                break;
            }
            // The checks that follow expect a bag without marks, so each filler's mark is removed
            // at once.
            EXPECT_EQ(bag->ClearChanges(), S_OK);
        }
        return tagsOf(bag);
    }
};

TEST_F(OutOfMemoryTest, ValuesAlreadyThereAndTheirMarksNeedNoMemory) {
    BagPtr bag = bagWithOneValue();
    // Overwriting a number, marking and unmarking all have to work while no allocation can
    // succeed.
    vornSimFailAllocations(0, 0xFFFFFFFFu);
    EXPECT_EQ(bag->SetLong(5, 6), S_OK);
    EXPECT_EQ(bag->ClearChanged(5, nullptr), S_OK);
    EXPECT_EQ(bag->MarkChanged(5), S_OK);
    EXPECT_EQ(bag->ClearChanges(), S_OK);
    EXPECT_EQ(bag->SetLong(5, 5), S_OK);
    vornSimFailAllocations(0, 0);
    // The last SetLong came after ClearChanges, so its mark is the one that remains.
    EXPECT_EQ(changedTagsOf(bag.get()), std::vector<ULONG>{5});
}

TEST_F(OutOfMemoryTest, NewTagsThatFindNoRoomLeaveTheBagUnchanged) {
    BagPtr bag = bagWithOneValue();
    const kxSysAttrTimestampUTC stamp{1, 2};
    const std::vector<std::function<HRESULT()>> newTagSetters = {
        [&] { return bag->SetBool(1, TRUE); },   [&] { return bag->SetULong(1, 1); },
        [&] { return bag->SetString(1, BAG_TEXT("x")); }, [&] { return bag->SetTimestamp(1, &stamp); },
    };
    for (const auto &set : newTagSetters) {
        // Filled again for each setter, because the one before succeeded in the end and may have
        // left spare room that would hide the failures.
        const std::vector<ULONG> held = fillUntilFull(bag.get());
        failEachRuntimeAllocation(set, [&] { expectTheValueAmong(bag.get(), held); });
        // Takes the tag out again, so that the next setter also has to add a new tag and not
        // overwrite one.
        ASSERT_EQ(bag->Remove(1), S_OK);
    }
}

TEST_F(OutOfMemoryTest, EnumeratorsAndClonesFailCleanly) {
    BagPtr bag = newBag();
    for (ULONG tag : {1u, 2u, 3u})
        ASSERT_EQ(bag->SetString(tag, BAG_TEXT("text")), S_OK);
    TagEnumPtr tags;
    failEachRuntimeAllocation([&] { return bag->EnumTags(tags.put()); }, [&] { EXPECT_FALSE(tags); });
    // The pointer still holds the enumerator from the call above, so finding it null after a
    // failure shows that a failed call leaves no old result behind.
    failEachRuntimeAllocation([&] { return bag->EnumChangedTags(tags.put()); }, [&] { EXPECT_FALSE(tags); });
    CZUComPtr<IkxSysPropertyBag> clone;
    failEachRuntimeAllocation([&] { return bag->Clone(clone.put()); }, [&] { EXPECT_FALSE(clone); });
    EXPECT_EQ(tagsOf(clone.get()), (std::vector<ULONG>{1, 2, 3}));
}

TEST_F(OutOfMemoryTest, CopyFromReportsExhaustion) {
    FakeBag *source = FakeBag::create();
    source->changed = {1};
    source->entries[1].type = kxSysTypeLong;
    source->entries[2].type = kxSysTypeString;
    source->entries[2].text = u"abc";
    auto destination = CZUComPtr<Bag>::attach(zu::propertybag::createBag());
    // Nothing is checked between attempts: a copy that fails keeps what it had copied so far, so
    // the destination isn't unchanged. Only the attempt that succeeds must be complete.
    failEachRuntimeAllocation([&] { return destination->CopyFrom(source); }, [] {});
    EXPECT_EQ(tagsOf(destination.get()), (std::vector<ULONG>{1, 2}));
    EXPECT_EQ(changedTagsOf(destination.get()), std::vector<ULONG>{1});
    EXPECT_EQ(source->Release(), 0u);
}

class StringExhaustionTest : public OutOfMemoryTest {
protected:
    // Lifts the string failures even when an ASSERT has left the test early, so they don't reach
    // the next one.
    void TearDown() override {
        failStringAllocations(0, 0);
        OutOfMemoryTest::TearDown();
    }
};

TEST_F(StringExhaustionTest, StringsThatCannotBeCopiedAreFailures) {
    BagPtr bag = bagWithOneValue();
    ASSERT_EQ(bag->SetString(6, BAG_TEXT("kept")), S_OK);
    ASSERT_EQ(bag->ClearChanges(), S_OK);
    // Left marked on purpose: after the failed replacement below, tag 9 must keep both its old
    // text and this mark.
    ASSERT_EQ(bag->SetString(9, BAG_TEXT("marked")), S_OK); // changed before the failures

    failStringAllocations(0, 0xFFFFFFFFu);
    EXPECT_EQ(bag->SetString(7, BAG_TEXT("new")), E_OUTOFMEMORY);
    EXPECT_EQ(bag->SetString(6, BAG_TEXT("replaced")), E_OUTOFMEMORY);
    EXPECT_EQ(bag->SetString(9, BAG_TEXT("replaced, and longer")), E_OUTOFMEMORY);
    EXPECT_EQ(bag->SetString(8, nullptr), S_OK); // a null string needs no memory
    // Preset to something other than null, so the check below proves that the failing GetString
    // cleared it.
    BSTR text = reinterpret_cast<BSTR>(&text);
    EXPECT_EQ(bag->GetString(6, &text), E_OUTOFMEMORY);
    EXPECT_EQ(text, nullptr);
    CZUComPtr<IkxSysPropertyBag> clone;
    EXPECT_EQ(bag->Clone(clone.put()), E_OUTOFMEMORY);
    EXPECT_FALSE(clone);
    failStringAllocations(0, 0);

    EXPECT_EQ(tagsOf(bag.get()), (std::vector<ULONG>{5, 6, 8, 9}));
    // Tag 8 was marked by the null string that did go in and 9 was marked before. The failed calls
    // on 6 and 7 left no mark, and 7 never became a tag.
    EXPECT_EQ(changedTagsOf(bag.get()), (std::vector<ULONG>{8, 9}));
    ASSERT_EQ(bag->GetString(6, &text), S_OK);
    EXPECT_EQ(textOf(text), u"kept");
    SysFreeString(text);
    ASSERT_EQ(bag->GetString(9, &text), S_OK);
    EXPECT_EQ(textOf(text), u"marked");
    SysFreeString(text);
}

} // namespace
} // namespace bagtest
