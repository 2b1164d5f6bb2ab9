// The expert's device operations through its interfaces, with the simulated runtime's tree.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "FakeDeviceNode.h"
#include "com/CZUComPtr.h"
#include "com/LiveObjects.h"
#include "devices/MakerIds.h"
#include "expert/ExpertFactory.h"
#include "expert/ZUVORNSysApiExpert.h"
#include "support/BagText.h"
#include "support/LiveCounts.h"
#include "support/TestItemCollector.h"
#include "support/WideText.h"
#include "vornSim.h"

namespace {

using zu::com::CZUComPtr;

// A device the filter admits: the maker's PCI board with the given identifier and product text.
std::string makerPciBoard(uint32_t identifier, const char *product = "PCI board") {
    return R"({"codes": {"bus": " pci"}, "values": {"id": )" + std::to_string(identifier) + R"(, "pci_vendor": )" +
           std::to_string(zu::devices::kMakerPciVendorId) + R"(, "product_primary": 4660, "serial": 31, "pci_location_a": 2},
              "texts": {"product_name": ")" + product + R"(", "vendor_name": "Varnholt", "node_name": "Dev"},
              "guid": "{01234567-89AB-CDEF-0123-456789ABCDEF}"})";
}

std::string deviceOfKind(const char *kind, uint32_t identifier) {
    return R"({"codes": {"bus": ")" + std::string(kind) + R"("}, "values": {"id": )" + std::to_string(identifier) +
           R"(, "product_primary": 1}, "texts": {"vendor_name": "Varnholt"}})";
}

// Reads from the enumerator's current position to its end, one name per call, and frees each BSTR
// once it is copied. The enumerator is left at its end and still belongs to the caller; it must
// not be null.
std::vector<std::u16string> drain(IkxSysEnumStringList *names) {
    std::vector<std::u16string> out;
    BSTR name = nullptr;
    ULONG fetched = 0;
    while (names->Next(1, &name, &fetched) == S_OK && fetched == 1) {
        out.push_back(wide(name));
        SysFreeString(name);
    }
    return out;
}

// Records the name of each bag it is handed. The onFirstItem hook runs inside the first AddItem,
// which lets a test change the device tree in the middle of a report.
class TestCollector final : public TestItemCollector {
public:
    std::vector<std::u16string> itemNames;
    std::function<void()> onFirstItem;

    HRESULT STDMETHODCALLTYPE AddItem(IkxSysPropertyBag *bag) override {
        itemNames.push_back(stringOf(bag, kTagItemName));
        if (itemNames.size() == 1 && onFirstItem)
            onFirstItem();
        return E_FAIL; // the expert ignores the collector's answer
    }
};

// Lives on the test's stack, so its reference counts are constants and its lifetime is the test's
// own. A test must therefore withdraw it with Advise(nullptr) before it goes out of scope. The
// mutex is needed because changes arrive on the expert's worker while the test reads them.
class TestSink final : public IkxSysExpertPlugPlaySink {
public:
    // Returns a copy made under the lock, so the caller can compare it while further changes
    // arrive.
    std::vector<std::pair<ULONG, std::vector<std::u16string>>> changes() {
        std::lock_guard<std::mutex> guard(mutex_);
        return changes_;
    }

    // Whether `count` changes arrived within a few seconds.
    bool waitFor(size_t count) {
        // 500 tries 10 ms apart give about five seconds; a change that never comes fails the test
        // instead of hanging it.
        for (int attempt = 0; attempt < 500; ++attempt) {
            if (changes().size() >= count)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    HRESULT STDMETHODCALLTYPE OnDeviceChange(IkxSysExpert *, ULONG kind, IkxSysEnumStringList *names) override {
        std::lock_guard<std::mutex> guard(mutex_);
        // The names are copied out during the call, so no reference to the enumerator is kept
        // after it.
        changes_.emplace_back(kind, drain(names));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void **) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

private:
    std::mutex mutex_;
    std::vector<std::pair<ULONG, std::vector<std::u16string>>> changes_;
};

// Gives each test a fresh simulator and an expert that is created but not started, and afterwards
// compares the live counts with those from before the expert existed.
class ExpertDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        vornSimReset();
        // Work left over from the reset has to finish before the counts are read, or the baseline
        // would be off.
        vornSimWaitIdle();
        atStart_ = LiveCounts::now();
        ASSERT_EQ(zu::expert::createGatedExpert(expert_.put()), S_OK);
    }

    void TearDown() override {
        // Runs also for tests that never started the expert or have already stopped it, so Stop
        // has to accept both. The expert is released before the simulator is reset and the counts
        // are compared.
        expert_->Stop();
        expert_.reset();
        vornSimReset();
        vornSimWaitIdle();
        expectAllBack(atStart_);
    }

    // Returns only once the simulator is idle, so the notifications for the new device have been
    // handled and a test can check the list at once.
    uint32_t insert(const std::string &json) {
        const uint32_t handle = vornSimInsertDevice(json.c_str());
        EXPECT_NE(handle, 0u) << json;
        vornSimWaitIdle();
        return handle;
    }

    void remove(uint32_t handle) {
        EXPECT_EQ(vornSimRemoveDevice(handle), 0);
        vornSimWaitIdle();
    }

    // S_FALSE means no devices and gives an empty list; other answers than S_OK fail the test. The
    // early return matters because the out parameter is not written in that case.
    std::vector<std::u16string> itemNames() {
        CZUComPtr<IkxSysEnumStringList> names;
        const HRESULT status = expert_->EnumItemNames(names.put());
        if (status == S_FALSE)
            return {};
        EXPECT_EQ(status, S_OK);
        return names ? drain(names.get()) : std::vector<std::u16string>{};
    }

    HRESULT propertiesOf(const char16_t *name, CZUComPtr<IkxSysPropertyBag> &bag) {
        // The temporary string lives to the end of the full expression, so the name pointer stays
        // valid for the whole call.
        return expert_->GetItemProperties(wcharText(name).c_str(), bag.put());
    }

    // Gives access to the tracking observers, so that a test can notify them directly with a fake
    // node. The cast holds only because the factory builds this very class.
    zu::expert::ZUVORNSysApiExpert &whiteBox() { return *static_cast<zu::expert::ZUVORNSysApiExpert *>(expert_.get()); }

    CZUComPtr<IkxSysExpert> expert_;
    LiveCounts atStart_;
};

TEST_F(ExpertDeviceTest, StartListsPresentDevicesAndFollowsTheTreeUntilStop) {
    insert(makerPciBoard(0x1A2B));
    EXPECT_TRUE(itemNames().empty()) << "nothing is listed before Start";

    ASSERT_EQ(expert_->Start(), S_OK);
    // Start registers two observers, one for insertions and one for removals.
    EXPECT_EQ(vornSimObserverCount(), atStart_.observers + 2);
    vornSimWaitIdle();
    EXPECT_EQ(itemNames(), std::vector<std::u16string>{u"00001a2b"});

    const uint32_t later = insert(makerPciBoard(0xC0FFEE));
    // Names are padded to eight lower-case hex digits, so 0xC0FFEE becomes 00c0ffee, and they are
    // listed in order of arrival.
    EXPECT_EQ(itemNames(), (std::vector<std::u16string>{u"00001a2b", u"00c0ffee"}));
    remove(later);
    EXPECT_EQ(itemNames(), std::vector<std::u16string>{u"00001a2b"});

    EXPECT_EQ(expert_->Stop(), S_OK);
    EXPECT_EQ(vornSimObserverCount(), atStart_.observers);
    insert(makerPciBoard(0x77));
    EXPECT_TRUE(itemNames().empty()) << "a stopped expert tracks nothing, and is told nothing";
}

TEST_F(ExpertDeviceTest, StartRefusedByTheDeviceTree) {
    vornSimRefuseObservers(1);
    EXPECT_EQ(expert_->Start(), E_FAIL);
    vornSimRefuseObservers(0);
    EXPECT_EQ(vornSimObserverCount(), atStart_.observers);
    // Inserted after the refusal is lifted: an observer left behind by the failed Start would list
    // this device.
    insert(makerPciBoard(0x1A2B));
    EXPECT_TRUE(itemNames().empty());
}

TEST_F(ExpertDeviceTest, StartOutOfMemoryLeavesNothingRegisteredAndStopNeedsNoMemory) {
    // The first number is how many allocations still succeed and the second how many then fail;
    // (0, 0) turns the failures off again.
    vornSimFailAllocations(0, 0xFFFFFFFF);
    EXPECT_EQ(expert_->Start(), E_OUTOFMEMORY);
    // Stop after a failed Start still succeeds, with memory still exhausted.
    EXPECT_EQ(expert_->Stop(), S_OK);
    EXPECT_EQ(vornSimObserverCount(), atStart_.observers);
    vornSimFailAllocations(0, 0);

    ASSERT_EQ(expert_->Start(), S_OK);
    // Fails memory only after Start has succeeded, so Stop has to unregister with what it already
    // holds.
    vornSimFailAllocations(0, 0xFFFFFFFF);
    EXPECT_EQ(expert_->Stop(), S_OK) << "what unregistering takes was made by Start";
    vornSimFailAllocations(0, 0);
    EXPECT_EQ(vornSimObserverCount(), atStart_.observers);
}

TEST_F(ExpertDeviceTest, RefusedKindsAreNeverListedNorFound) {
    // The four devices carry the same maker text and differ in kind and identifier, so it is the
    // kind that decides: only " 232" gets through.
    insert(deviceOfKind("ipv4", 0x10));
    insert(deviceOfKind("jolw", 0x11));
    insert(deviceOfKind("root", 0x12));
    insert(deviceOfKind(" 232", 0x13));
    ASSERT_EQ(expert_->Start(), S_OK);
    EXPECT_EQ(itemNames(), std::vector<std::u16string>{u"00000013"});
    CZUComPtr<IkxSysPropertyBag> bag;
    // The device 0x10 is present in the tree, yet the lookup misses it, since the filter kept it
    // off the list.
    EXPECT_EQ(propertiesOf(u"10", bag), KXSYS_E_NO_ITEM);
    EXPECT_FALSE(bag);
}

TEST_F(ExpertDeviceTest, LooksUpByEveryNameFormAHexScanReads) {
    insert(makerPciBoard(0x1A2B));
    ASSERT_EQ(expert_->Start(), S_OK);
    // The five spellings read as the same number, 0x1A2B: padding, letter case, a 0x prefix and a
    // leading space make no difference.
    for (const char16_t *name : {u"00001a2b", u"00001A2B", u"1a2b", u"0x1a2b", u" 1a2b"}) {
        CZUComPtr<IkxSysPropertyBag> bag;
        ASSERT_EQ(propertiesOf(name, bag), S_OK) << wcharText(name).size();
        EXPECT_EQ(stringOf(bag.get(), kTagItemName), name) << "the name as the caller passed it";
        EXPECT_EQ(stringOf(bag.get(), kTagProductName), u"PCI board");
    }
    // The first two hold no hex number. 100001a2b has nine digits and exceeds 32 bits; cut to its
    // low 32 bits it would wrongly match 0x1A2B. 1a2c is well formed but belongs to no device.
    for (const char16_t *name : {u"", u"zz", u"100001a2b", u"1a2c"}) {
        CZUComPtr<IkxSysPropertyBag> bag;
        EXPECT_EQ(propertiesOf(name, bag), KXSYS_E_NO_ITEM);
        EXPECT_FALSE(bag);
    }
    EXPECT_EQ(expert_->GetItemProperties(wcharText(u"1a2b").c_str(), nullptr), E_POINTER);
}

TEST_F(ExpertDeviceTest, TheOlderOfTwoDevicesWithOneIdentifierWins) {
    insert(makerPciBoard(0x1A2B, "older"));
    ASSERT_EQ(expert_->Start(), S_OK);
    insert(makerPciBoard(0x1A2B, "newer"));
    // Both devices are listed under the same name, while a lookup by that name reaches only the
    // one listed first.
    EXPECT_EQ(itemNames(), (std::vector<std::u16string>{u"00001a2b", u"00001a2b"}));
    CZUComPtr<IkxSysPropertyBag> bag;
    ASSERT_EQ(propertiesOf(u"00001a2b", bag), S_OK);
    EXPECT_EQ(stringOf(bag.get(), kTagProductName), u"older");
}

TEST_F(ExpertDeviceTest, ANodeAnnouncedTwiceIsListedTwiceAndOneRemovalDropsBoth) {
    ASSERT_EQ(expert_->Start(), S_OK);
    const uint32_t board = insert(makerPciBoard(0x1A2B));
    // Sends a second insertion notice for the same node, which adds a second entry. The single
    // removal has to clear both, since an entry left behind would point to a node that is gone.
    ASSERT_EQ(vornSimAnnounce(board, VORN_SIM_INSERTED), 0);
    vornSimWaitIdle();
    EXPECT_EQ(itemNames(), (std::vector<std::u16string>{u"00001a2b", u"00001a2b"}));
    remove(board);
    EXPECT_TRUE(itemNames().empty());
}

TEST_F(ExpertDeviceTest, ADeviceRemovedAfterListingIsNotFound) {
    ASSERT_EQ(expert_->Start(), S_OK);
    const uint32_t board = insert(makerPciBoard(0x1A2B));
    const std::vector<std::u16string> names = itemNames();
    ASSERT_EQ(names.size(), 1u);
    // The names already handed out are plain text and keep no device alive; the lookup below
    // searches the current list.
    remove(board);
    CZUComPtr<IkxSysPropertyBag> bag;
    EXPECT_EQ(propertiesOf(names[0].c_str(), bag), KXSYS_E_NO_ITEM);
    EXPECT_FALSE(bag);
}

TEST_F(ExpertDeviceTest, EnumItemNamesWithNoDevicesLeavesTheOutParameter) {
    // A marker address that is never dereferenced. It shows that S_FALSE leaves the out parameter
    // exactly as the caller set it, so callers must check the status before using the pointer.
    auto *const untouched = reinterpret_cast<IkxSysEnumStringList *>(uintptr_t(0x1234));
    IkxSysEnumStringList *names = untouched;
    EXPECT_EQ(expert_->EnumItemNames(&names), S_FALSE);
    EXPECT_EQ(names, untouched);
    EXPECT_EQ(expert_->EnumItemNames(nullptr), E_POINTER);
}

TEST_F(ExpertDeviceTest, ReportAllItemsHandsOverOneBagPerDevice) {
    TestCollector collector;
    EXPECT_EQ(expert_->ReportAllItems(nullptr), E_POINTER);
    // With no devices the answer is S_FALSE and the collector is not called.
    EXPECT_EQ(expert_->ReportAllItems(&collector), S_FALSE);
    EXPECT_TRUE(collector.itemNames.empty());

    insert(makerPciBoard(0x1A2B));
    insert(makerPciBoard(0x00FF));
    ASSERT_EQ(expert_->Start(), S_OK);
    EXPECT_EQ(expert_->ReportAllItems(&collector), S_OK);
    // Both bags arrive although the collector answered E_FAIL to the first.
    EXPECT_EQ(collector.itemNames, (std::vector<std::u16string>{u"00001a2b", u"000000ff"}));
}

TEST_F(ExpertDeviceTest, ReportAllItemsSkipsADeviceThatLeftAfterTheListing) {
    ASSERT_EQ(expert_->Start(), S_OK);
    insert(makerPciBoard(0x1A2B));
    const uint32_t leaving = insert(makerPciBoard(0x00FF));
    TestCollector collector;
    // Removes the second device while the first is being reported and waits until the removal is
    // handled. The report therefore must not hold a lock across AddItem that the removal needs, or
    // this wait would not end.
    collector.onFirstItem = [&] { remove(leaving); };
    EXPECT_EQ(expert_->ReportAllItems(&collector), S_OK);
    EXPECT_EQ(collector.itemNames, std::vector<std::u16string>{u"00001a2b"});
}

TEST_F(ExpertDeviceTest, QueriesOutOfMemoryAnswerEOutOfMemoryAndLeaveNothingBehind) {
    insert(makerPciBoard(0x1A2B));
    insert(makerPciBoard(0x00FF));
    ASSERT_EQ(expert_->Start(), S_OK);
    bool sawFailure = false;
    // Each round lets one more allocation succeed than the last, so the failure moves step by step
    // through the queries. The loop ends at the first round in which all three succeed, and 200
    // only bounds it.
    for (uint32_t after = 0; after < 200; ++after) {
        TestCollector collector;
        IkxSysEnumStringList *names = nullptr;
        IkxSysPropertyBag *bag = nullptr;
        vornSimFailAllocations(after, 0xFFFFFFFF);
        const HRESULT reported = expert_->ReportAllItems(&collector);
        // Set again before each query, so that each starts with the same allowance rather than
        // what the previous one left.
        vornSimFailAllocations(after, 0xFFFFFFFF);
        const HRESULT listed = expert_->EnumItemNames(&names);
        vornSimFailAllocations(after, 0xFFFFFFFF);
        const HRESULT got = expert_->GetItemProperties(wcharText(u"1a2b").c_str(), &bag);
        // Memory is restored before the checks, which walk the returned enumerator.
        vornSimFailAllocations(0, 0);

        for (HRESULT status : {reported, listed, got})
            EXPECT_TRUE(status == S_OK || status == E_OUTOFMEMORY) << after << ": " << std::hex << status;
        // A pointer comes back exactly when the query succeeded; a failed one must leave null and
        // nothing to release.
        EXPECT_EQ(names != nullptr, listed == S_OK);
        EXPECT_EQ(bag != nullptr, got == S_OK);
        if (names != nullptr) {
            EXPECT_EQ(drain(names).size(), 2u);
        }
        // The count is checked only on success, since a report that fails midway may already have
        // handed over a bag.
        if (reported == S_OK) {
            EXPECT_EQ(collector.itemNames.size(), 2u);
        }
        // These are raw pointers and must be released by hand, or the live counts in TearDown
        // would not match.
        if (names != nullptr)
            names->Release();
        if (bag != nullptr)
            bag->Release();
        sawFailure = sawFailure || reported != S_OK || listed != S_OK || got != S_OK;
        if (reported == S_OK && listed == S_OK && got == S_OK)
            break;
    }
    // Without this the test would pass even if no failure ever took effect: the first round would
    // succeed and end the loop.
    EXPECT_TRUE(sawFailure);
}

TEST_F(ExpertDeviceTest, BagHoldsEveryTagWithItsTypeFromTheRuntimesNode) {
    insert(makerPciBoard(0x1A2B));
    ASSERT_EQ(expert_->Start(), S_OK);
    CZUComPtr<IkxSysPropertyBag> bag;
    ASSERT_EQ(propertiesOf(u"00001a2b", bag), S_OK);
    // Pairs each tag with the type it must be stored under, because readers such as GetULong and
    // GetGUID ask for a particular type.
    const std::pair<ULONG, ULONG> types[] = {
        {kTagFixed1001, kxSysTypeBool},     {kTagBusClass, kxSysTypeULong},       {kTagVendorId, kxSysTypeULong},
        {kTagVendorName, kxSysTypeString},  {kTagProductId, kxSysTypeULong},      {kTagProductName, kxSysTypeString},
        {kTagSerialNumber, kxSysTypeString}, {kTagMakerProduct, kxSysTypeBool},   {kTagLocationText, kxSysTypeString},
        {kTagLocationNumber, kxSysTypeLong}, {kTagPciLocationA, kxSysTypeULong},  {kTagPciLocationB, kxSysTypeULong},
        {kTagPciLocationC, kxSysTypeULong}, {kTagFixed101C, kxSysTypeLong},       {kTagItemName, kxSysTypeString},
        {kTagNodeName, kxSysTypeString},    {kTagNodeGuid, kxSysTypeGuid},        {kTagFixed1024, kxSysTypeLong},
        {kTagFixed102A, kxSysTypeLong}};
    for (const auto &[tag, type] : types) {
        ULONG actual = 0;
        EXPECT_EQ(bag->GetType(tag, &actual), S_OK) << std::hex << tag;
        EXPECT_EQ(actual, type) << std::hex << tag;
    }
    // An absent tag is answered with S_FALSE, not with an error.
    EXPECT_EQ(bag->HasTag(kTagSimulated), S_FALSE);
    EXPECT_EQ(bag->HasTag(kTagUsbLocation), S_FALSE);
    GUID guid{};
    ASSERT_EQ(bag->GetGUID(kTagNodeGuid, &guid), S_OK);
    // Data1 comes from the first eight hex digits of the GUID text and Data4[7] from its last two,
    // so both ends of the conversion are checked.
    EXPECT_EQ(guid.Data1, 0x01234567u);
    EXPECT_EQ(guid.Data4[7], 0xEF);
    ULONG vendor = 0;
    ASSERT_EQ(bag->GetULong(kTagVendorId, &vendor), S_OK);
    EXPECT_EQ(vendor, zu::devices::kMakerPciVendorId);
    // The value 31 is 1F in hex, padded to eight digits in upper case, whereas item names use
    // lower case.
    EXPECT_EQ(stringOf(bag.get(), kTagSerialNumber), u"0000001F");
}

TEST_F(ExpertDeviceTest, ReservedSlotAnswersNotImplemented) {
    EXPECT_EQ(expert_->Reserved12(1, 2, 3, 4, 5), E_NOTIMPL);
}

// The node the runtime removes goes, even when the filter would no longer admit it: the runtime
// frees it right after the notification.
TEST_F(ExpertDeviceTest, ARemovedNodeLeavesEvenWhenTheFilterNowRejectsIt) {
    // Uses the same numbering as the JSON devices: code 1 is the kind, value 0 the identifier and
    // text 7 the maker.
    DeviceAttributes attributes{{{1, fourCC(" 232")}}, {{0, 0x42}, {19, 1}}, {{7, "Varnholt"}}, {}};
    FakeDeviceNode admitted(attributes);
    ASSERT_EQ(expert_->Start(), S_OK); // a stopped expert lists nothing it is told of
    // The fake node is never in the simulated tree; the observer is called directly, in the place
    // of the runtime.
    whiteBox().tracking().insertionObserver().notify(&admitted);
    ASSERT_EQ(itemNames(), std::vector<std::u16string>{u"00000042"});
    // The maker text is what admitted this node, so a removal that ran the filter again would skip
    // it and leave a stale entry.
    admitted.attributes().texts[7] = "Someone else";
    whiteBox().tracking().removalObserver().notify(&admitted);
    EXPECT_TRUE(itemNames().empty());
}

// Out of memory on a runtime thread: nothing escapes, the node is either listed or not, never
// half-listed, and its removal needs no memory.
TEST_F(ExpertDeviceTest, HandlersSurviveMemoryExhaustion) {
    // One node carries the maker as vendor value 20 and the other as text 7, so both forms meet
    // the exhausted memory.
    FakeDeviceNode board({{{1, fourCC(" pci")}}, {{0, 0x42}, {20, zu::devices::kMakerPciVendorId}, {2, 1}}, {}, {}});
    FakeDeviceNode namedByText({{{1, fourCC(" 232")}}, {{0, 0x43}, {19, 1}}, {{7, "Varnholt"}}, {}});
    ASSERT_EQ(expert_->Start(), S_OK);
    vornSimFailAllocations(0, 0xFFFFFFFF);
    whiteBox().tracking().insertionObserver().notify(&board);
    whiteBox().tracking().insertionObserver().notify(&namedByText);
    vornSimFailAllocations(0, 0);
    EXPECT_TRUE(itemNames().empty());

    // Announces the same node again now that memory is back. Exactly one entry shows that the
    // failed attempt left nothing behind.
    whiteBox().tracking().insertionObserver().notify(&board);
    ASSERT_EQ(itemNames(), std::vector<std::u16string>{u"00000042"});
    vornSimFailAllocations(0, 0xFFFFFFFF);
    whiteBox().tracking().removalObserver().notify(&board);
    vornSimFailAllocations(0, 0);
    EXPECT_TRUE(itemNames().empty());
}

TEST_F(ExpertDeviceTest, AdvisedSinkIsToldOfListedChangesOnly) {
    TestSink sink;
    ASSERT_EQ(expert_->Start(), S_OK);
    CZUComPtr<IkxSysExpertPlugPlay> plugPlay;
    ASSERT_EQ(expert_->QueryInterface(IID_IkxSysExpertPlugPlay, plugPlay.putVoid()), S_OK);
    ASSERT_EQ(plugPlay->Advise(&sink), S_OK);
    // Each change is awaited, so that this checks what is queued, not when the worker runs.
    const uint32_t board = insert(makerPciBoard(0x1A2B));
    EXPECT_TRUE(sink.waitFor(1));
    // A refused device comes and goes between the two board changes; had either event been queued,
    // it would show up in the exact comparison below.
    remove(insert(deviceOfKind("ipv4", 0x10)));
    remove(board);
    EXPECT_TRUE(sink.waitFor(2));
    // Withdraws the sink before its changes are compared and before it leaves the stack.
    ASSERT_EQ(plugPlay->Advise(nullptr), S_OK);
    using Change = std::pair<ULONG, std::vector<std::u16string>>;
    EXPECT_EQ(sink.changes(), (std::vector<Change>{{kxSysDeviceInserted, {u"00001a2b"}},
                                                   {kxSysDeviceRemoved, {u"00001a2b"}}}));
}

TEST_F(ExpertDeviceTest, WithoutASinkNothingIsQueued) {
    ASSERT_EQ(expert_->Start(), S_OK);
    // The board arrives and leaves before a sink is advised, so these two changes must not be
    // replayed to the one advised later.
    remove(insert(makerPciBoard(0x1A2B)));
    TestSink sink;
    CZUComPtr<IkxSysExpertPlugPlay> plugPlay;
    ASSERT_EQ(expert_->QueryInterface(IID_IkxSysExpertPlugPlay, plugPlay.putVoid()), S_OK);
    ASSERT_EQ(plugPlay->Advise(&sink), S_OK);
    ASSERT_EQ(plugPlay->Advise(nullptr), S_OK);
    EXPECT_TRUE(sink.changes().empty());
}

} // namespace
