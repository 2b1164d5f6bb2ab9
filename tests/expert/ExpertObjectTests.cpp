/*
 * Exercises the expert object through its COM interfaces against the simulated runtime: identity
 * and reference counts, the identifier, the three texts, and construction when memory runs out.
 * The fixture resets the simulator and takes a baseline of live counts before a test, then
 * compares with it afterwards, so a leaked reference fails the test even where its body checks
 * nothing of the kind. Version words and allocation failures are simulator-wide settings, so they
 * must be in place before an expert is constructed and are cleared again at the end.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "com/CZUComPtr.h"
#include "com/ComCreate.h"
#include "com/LiveObjects.h"
#include "expert/ZUVORNSysApiExpert.h"
#include "kxsys/zuvornsys.h"
#include "support/LiveCounts.h"
#include "support/WideText.h"
#include "vornSim.h"
#include "winapi_test.h"

using zu::com::CZUComObject;
using zu::com::CZUComPtr;
using zu::expert::ZUVORNSysApiExpert;
using ExpertObject = CZUComObject<ZUVORNSysApiExpert>;

namespace {

// Shares the baseline and the builders among the tests. Experts held in a CZUComPtr local to a
// test body are released before TearDown compares the counts.
class ExpertObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset comes before the snapshot, so state left by an earlier test is not counted
        // into the baseline.
        vornSimReset();
        atStart_ = LiveCounts::now();
    }
    void TearDown() override {
        // Ends a failure setting that a test may have left active when an ASSERT made it return
        // early.
        vornSimFailAllocations(0, 0);
        vornSimReset();
        expectObjectsAndBlocksBack(atStart_);
    }

    // createReferenced already hands over one reference and attach takes it over without adding
    // another, so a fresh expert has a count of 1. The exact counts in the tests start from that.
    CZUComPtr<IkxSysExpert> newExpert() {
        return CZUComPtr<IkxSysExpert>::attach(zu::com::createReferenced<ZUVORNSysApiExpert>());
    }

    // Builds a new expert on each call, so the text reflects the version word set just before. The
    // caller of GetVersion owns the string, hence the free after it is copied. EXPECT is used
    // because a gtest ASSERT cannot return from a function with a result.
    std::string versionOfNewExpert() {
        auto expert = newExpert();
        BSTR version = nullptr;
        EXPECT_EQ(expert->GetVersion(&version), S_OK);
        std::string text = narrow(version);
        SysFreeString(version);
        return text;
    }

    LiveCounts atStart_;
};

TEST_F(ExpertObjectTest, PrimaryIdentifiersShareOnePointerAndPlugPlayHasItsOwn) {
    auto expert = newExpert();
    void *unknown = nullptr, *info = nullptr, *primary = nullptr, *plugPlay = nullptr;
    ASSERT_EQ(expert->QueryInterface(IID_IUnknown, &unknown), S_OK);
    ASSERT_EQ(expert->QueryInterface(IID_IkxSysExpertInfo, &info), S_OK);
    ASSERT_EQ(expert->QueryInterface(IID_IkxSysExpert, &primary), S_OK);
    ASSERT_EQ(expert->QueryInterface(IID_IkxSysExpertPlugPlay, &plugPlay), S_OK);
    EXPECT_EQ(unknown, expert.get());
    EXPECT_EQ(info, expert.get());
    EXPECT_EQ(primary, expert.get());
    EXPECT_NE(plugPlay, expert.get());
    // One reference from newExpert and four from the successful queries make 5.
    EXPECT_EQ(static_cast<ExpertObject *>(expert.get())->refCount(), 5u);

    // Through the second pointer: the same object, the same count, IUnknown gives the first again.
    auto *second = static_cast<IkxSysExpertPlugPlay *>(plugPlay);
    void *again = nullptr;
    ASSERT_EQ(second->QueryInterface(IID_IUnknown, &again), S_OK);
    EXPECT_EQ(again, expert.get());
    // Starts out as its own address, which is not null, so the null check below proves that the
    // refused query wrote to it.
    void *bag = reinterpret_cast<void *>(&bag);
    EXPECT_EQ(second->QueryInterface(IID_IkxSysPropertyBag, &bag), E_NOINTERFACE);
    EXPECT_EQ(bag, nullptr);
    // The IUnknown query made the count 6 and the refused one added nothing, so AddRef gives 7.
    EXPECT_EQ(second->AddRef(), 7u);
    EXPECT_EQ(second->Release(), 6u);

    // Four releases take the count from 6 to 2. The one through the second pointer leaves 1, which
    // belongs to the smart pointer.
    for (void *p : {unknown, info, primary, again})
        static_cast<IUnknown *>(p)->Release();
    EXPECT_EQ(second->Release(), 1u);
}

TEST_F(ExpertObjectTest, RefusedIdentifierLeavesOutNullAndTheCountAlone) {
    auto expert = newExpert();
    void *out = reinterpret_cast<void *>(&out);
    EXPECT_EQ(expert->QueryInterface(IID_IkxSysEnumStringList, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    // A null out pointer is reported even for an identifier the object supports.
    EXPECT_EQ(expert->QueryInterface(IID_IkxSysExpert, nullptr), E_POINTER);
    EXPECT_EQ(static_cast<ExpertObject *>(expert.get())->refCount(), 1u);
}

TEST_F(ExpertObjectTest, TheLastReleaseDestroysTheExpertFromEitherPointer) {
    // A raw pointer is used because the test performs the last release itself; a smart pointer
    // would release once more.
    ExpertObject *expert = zu::com::createReferenced<ZUVORNSysApiExpert>();
    EXPECT_EQ(zu::com::liveObjectCount(), atStart_.objects + 1);
    // The conversion to the second base yields another address but takes no reference; the AddRef
    // that follows makes the count 2.
    IkxSysExpertPlugPlay *second = expert;
    second->AddRef();
    EXPECT_EQ(expert->Release(), 1u);
    EXPECT_EQ(zu::com::liveObjectCount(), atStart_.objects + 1);
    EXPECT_EQ(second->Release(), 0u);
    // TearDown: no object and no runtime block left.
}

TEST_F(ExpertObjectTest, ExpertIdIsExactlyItsSixteenBytes) {
    auto expert = newExpert();
    const unsigned char expected[16] = {0x24, 0xEF, 0xE8, 0x0B, 0x06, 0x2B, 0xED, 0x40,
                                        0x80, 0x87, 0x1A, 0x69, 0x5C, 0xC0, 0x68, 0x4D};
    GUID id;
    // None of the expected bytes is 0xAA, so a byte the call failed to write shows up as a
    // difference.
    std::memset(&id, 0xAA, sizeof id);
    EXPECT_EQ(expert->GetExpertID(&id), S_OK);
    EXPECT_EQ(std::memcmp(&id, expected, 16), 0);
    EXPECT_EQ(expert->GetExpertID(nullptr), E_POINTER);
}

using TextGetter = HRESULT (STDMETHODCALLTYPE IkxSysExpertInfo::*)(BSTR *);

// One row per text getter. The member pointers are called through the interface, so they dispatch
// to the expert's own overrides.
struct TextCase {
    const char *name;
    TextGetter getter;
    const char *expected;
};

const TextCase kTexts[] = {{"GetDisplayName", &IkxSysExpertInfo::GetDisplayName, "ZU-VORN"},
                           {"GetShortName", &IkxSysExpertInfo::GetShortName, "zu-vorn"},
                           {"GetVersion", &IkxSysExpertInfo::GetVersion, "16.0"}};

TEST_F(ExpertObjectTest, TextsAreNewStringsOnEveryCall) {
    auto expert = newExpert();
    IkxSysExpertInfo *info = expert.get();
    for (const TextCase &c : kTexts) {
        BSTR first = nullptr, second = nullptr;
        EXPECT_EQ((info->*c.getter)(&first), S_OK) << c.name;
        EXPECT_EQ((info->*c.getter)(&second), S_OK) << c.name;
        // Both strings are still allocated here, so different addresses mean separate allocations.
        // Reading the second after freeing the first confirms that they share no storage.
        EXPECT_NE(first, second) << c.name;
        EXPECT_EQ(SysStringLen(first), std::strlen(c.expected)) << c.name;
        SysFreeString(first);
        EXPECT_EQ(narrow(second), c.expected) << c.name;
        SysFreeString(second);
        EXPECT_EQ((info->*c.getter)(nullptr), E_POINTER) << c.name;
    }
}

#ifndef _WIN32
TEST_F(ExpertObjectTest, TextsAnswerOutOfMemoryWithOutNull) {
    auto expert = newExpert();
    IkxSysExpertInfo *info = expert.get();
    for (const TextCase &c : kTexts) {
        // Preset to a non-null value, so the later null check shows that the getter cleared it on
        // failure.
        BSTR text = reinterpret_cast<BSTR>(&text);
        // No allocation is let through and the next one fails. The setting is taken back right
        // after the call, before the next getter's turn.
        winapiFailStringAllocations(0, 1);
        EXPECT_EQ((info->*c.getter)(&text), E_OUTOFMEMORY) << c.name;
        winapiFailStringAllocations(0, 0);
        EXPECT_EQ(text, nullptr) << c.name;
    }
}
#endif

TEST_F(ExpertObjectTest, VersionTextFollowsTheRuntimeVersionAtConstruction) {
    // In 0x1011C001 the top byte 0x10 gives 16 and the next two hex digits give 1 and 1, hence
    // 16.1.1. In 0x01B0C000 the digit B gives 11, and a zero third part is left out.
    struct Case {
        uint32_t word;
        const char *text;
    } cases[] = {
        {0x1000C001, "16.0"},   // final, no update
        {0x1010C001, "16.1"},   // final, no update
        {0x1011C001, "16.1.1"}, // final with an update
        {0x01B0C000, "1.11"},
        {0x01B08003, "1.11b3"}, // not final: the runtime's own text
        {0x10100005, "16.1d5"},
    };
    for (const Case &c : cases) {
        vornSimSetVersion(c.word);
        EXPECT_EQ(versionOfNewExpert(), c.text) << std::hex << c.word;
    }
}

TEST_F(ExpertObjectTest, VersionTextIsFixedOnceBuilt) {
    vornSimSetVersion(0x1011C001);
    auto expert = newExpert();
    // Changes the runtime's version after construction; the expert must still answer with the text
    // it built from the earlier word.
    vornSimSetVersion(0x1000C001);
    BSTR version = nullptr;
    ASSERT_EQ(expert->GetVersion(&version), S_OK);
    EXPECT_EQ(narrow(version), "16.1.1");
    SysFreeString(version);
}

TEST_F(ExpertObjectTest, ConstructionFailingAtEachAllocationUndoesEverything) {
    // Fail the first allocation, then the second, and so on, until construction gets through.
    uint32_t failures = 0;
    // With after = 0 the first allocation fails, with after = 1 the second, and so on. The limit
    // of 64 keeps the loop finite.
    for (uint32_t after = 0; after < 64; ++after) {
        vornSimFailAllocations(after, 1);
        // A non-null start value, so the null check after a failed Create means something. It is
        // never dereferenced.
        ExpertObject *expert = reinterpret_cast<ExpertObject *>(this);
        const HRESULT created = ExpertObject::Create(&expert);
        vornSimFailAllocations(0, 0);
        if (created == S_OK) {
            ASSERT_NE(expert, nullptr);
            // Create returns the object without a reference, unlike createReferenced. Taking one
            // and dropping it runs the count from 0 to 1 to 0, which destroys the expert.
            expert->AddRef();
            expert->Release();
            break;
        }
        ++failures;
        EXPECT_EQ(created, E_OUTOFMEMORY) << after;
        EXPECT_EQ(expert, nullptr) << after;
        // Checked in each round, so a leak is tied to the allocation whose failure caused it.
        EXPECT_EQ(vornSimLiveBlocks(), atStart_.blocks) << after;
        EXPECT_EQ(zu::com::liveObjectCount(), atStart_.objects) << after;
    }
    // Storage, the locks' records and the queue's blocks each come from the runtime.
    EXPECT_GE(failures, 3u);
}

} // namespace
