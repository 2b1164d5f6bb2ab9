// Whole host sessions (create, Start, list, look up, report, Advise, a device arriving,
// Advise(null), Stop, release) with the k-th allocation failing, for k = 1, 2, ... until a session
// gets through without meeting a failure, once failing only the k-th allocation and once failing
// every allocation from the k-th on, for each allocator that can be made to fail. Every answer is
// success or the step's documented failure, every success is complete (the same names, tags and
// values as the session without failures), and afterwards no observer is registered and every
// block, string and object is back.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "FaultInjection.h"
#include "ReliabilitySupport.h"
#include "expert/ExpertFactory.h"
#include "support/TestItemCollector.h"
#include "vornSim.h"

namespace reliability {
namespace {

constexpr uint32_t kSweepLimit = 4000; // allocations of one session; far above any real one
const std::vector<uint32_t> kDevices = {0x1a2b, 0x1a2c, 0x1a2d};
constexpr uint32_t kArriving = 0x2000;

std::u16string itemNameOf(IkxSysPropertyBag *bag) {
    BSTR name = nullptr;
    std::u16string out = bag->GetString(kTagItemName, &name) == S_OK ? wide(name) : u"<no name>";
    SysFreeString(name);
    return out;
}

// Keeps every bag it is handed, to be read once the injection is over.
class KeepingCollector final : public TestItemCollector {
public:
    std::vector<CZUComPtr<IkxSysPropertyBag>> bags;

    HRESULT STDMETHODCALLTYPE AddItem(IkxSysPropertyBag *bag) override {
        bags.emplace_back(bag);
        return S_OK;
    }
};

// Keeps every change with its enumerator, to be read once the injection is over, and counts
// calls made after the expert let it go.
class KeepingSink final : public IkxSysExpertPlugPlaySink {
public:
    std::atomic<bool> hostLetGo{false};
    std::atomic<uint32_t> callsAfterRelease{0};
    std::atomic<uint32_t> callsWithABrokenExpert{0};
    std::atomic<ULONG> references{0};

    std::vector<std::pair<ULONG, std::u16string>> readChanges() {
        std::lock_guard<std::mutex> guard(mutex_);
        std::vector<std::pair<ULONG, std::u16string>> out;
        for (auto &[kind, names] : changes_) {
            const std::vector<std::u16string> all = drainNames(names.get());
            out.emplace_back(kind, all.size() == 1 ? all[0] : u"<not one name>");
        }
        return out;
    }
    void letGoOfChanges() {
        std::lock_guard<std::mutex> guard(mutex_);
        changes_.clear();
    }

    // The expert is used in the call, as a host may: it must be whole while the call lasts.
    HRESULT STDMETHODCALLTYPE OnDeviceChange(IkxSysExpert *expert, ULONG kind, IkxSysEnumStringList *names) override {
        if (hostLetGo.load())
            ++callsAfterRelease;
        GUID id{};
        if (expert->GetExpertID(&id) != S_OK)
            ++callsWithABrokenExpert;
        std::lock_guard<std::mutex> guard(mutex_);
        changes_.emplace_back(kind, CZUComPtr<IkxSysEnumStringList>(names));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void **out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }

private:
    std::mutex mutex_;
    std::vector<std::pair<ULONG, CZUComPtr<IkxSysEnumStringList>>> changes_;
};

// What one session handed out and answered, by step.
struct Session {
    KeepingCollector collector;
    KeepingSink sink;
    CZUComPtr<IkxSysEnumStringList> names;
    BSTR fetched[4] = {};
    ULONG fetchedCount = 0;
    CZUComPtr<IkxSysPropertyBag> bag;
    uint32_t arrival = 0;
    std::map<std::string, HRESULT> status;

    ~Session() {
        for (BSTR text : fetched)
            SysFreeString(text);
        sink.letGoOfChanges();
        if (arrival != 0)
            vornSimRemoveDevice(arrival);
        vornSimWaitIdle();
    }
    bool answered(const std::string &step, HRESULT expected) const {
        const auto found = status.find(step);
        return found != status.end() && found->second == expected;
    }
};

using Host = std::function<void(Session &)>;

// The tags whose values or change marks differ, as "tag: got / expected".
std::string differences(const BagSnapshot &got, const BagSnapshot &expected) {
    std::string out;
    std::set<ULONG> tags;
    for (const BagSnapshot *side : {&got, &expected})
        for (const auto &entry : side->values)
            tags.insert(entry.first);
    for (ULONG tag : tags) {
        const auto a = got.values.find(tag);
        const auto b = expected.values.find(tag);
        const std::string left = a == got.values.end() ? "absent" : a->second;
        const std::string right = b == expected.values.end() ? "absent" : b->second;
        if (left != right)
            out += std::to_string(tag) + ": " + left + " / " + right + "; ";
    }
    if (got.changed != expected.changed)
        out += "change sets differ";
    return out;
}

void arrive(Session &s) {
    s.arrival = vornSimInsertDevice(reportableDevice(kArriving).c_str());
    vornSimWaitIdle();
}

// Every operation once, then withdraws, stops and lets go.
void carefulHost(Session &s) {
    CZUComPtr<IkxSysExpert> expert;
    if ((s.status["create"] = zu::expert::createGatedExpert(expert.put())) != S_OK)
        return;
    s.status["Start"] = expert->Start();
    vornSimWaitIdle();
    s.status["EnumItemNames"] = expert->EnumItemNames(s.names.put());
    if (s.names)
        s.status["Next"] = s.names->Next(4, s.fetched, &s.fetchedCount);
    s.status["GetItemProperties"] = expert->GetItemProperties(ole(itemName(kDevices[1])), s.bag.put());
    s.status["ReportAllItems"] = expert->ReportAllItems(&s.collector);
    CZUComPtr<IkxSysExpertPlugPlay> plugPlay;
    s.status["QueryInterface"] = expert->QueryInterface(IID_IkxSysExpertPlugPlay, plugPlay.putVoid());
    s.status["Advise"] = plugPlay->Advise(&s.sink);
    arrive(s);
    s.status["Advise(null)"] = plugPlay->Advise(nullptr);
    s.status["Stop"] = expert->Stop();
}

// Lets go while started and advised, with a change on its way to the sink.
void hostLettingGo(Session &s) {
    CZUComPtr<IkxSysExpert> expert;
    if ((s.status["create"] = zu::expert::createGatedExpert(expert.put())) != S_OK)
        return;
    s.status["Start"] = expert->Start();
    CZUComPtr<IkxSysExpertPlugPlay> plugPlay;
    s.status["QueryInterface"] = expert->QueryInterface(IID_IkxSysExpertPlugPlay, plugPlay.putVoid());
    s.status["Advise"] = plugPlay->Advise(&s.sink);
    arrive(s);
    plugPlay.reset();
    expert.reset();
    // A call in progress keeps the expert until it returns; then the expert ends on the worker
    // and lets the sink go.
    for (int i = 0; i < 2000 && s.sink.references.load() != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    s.sink.hostLetGo = true;
}

const std::map<std::string, std::vector<HRESULT>> kDocumented = {
    {"create", {S_OK, E_OUTOFMEMORY}},
    {"Start", {S_OK, E_OUTOFMEMORY}},
    {"EnumItemNames", {S_OK, S_FALSE, E_OUTOFMEMORY}},
    {"Next", {S_FALSE, E_OUTOFMEMORY}}, // S_FALSE: three names of the four asked for
    {"GetItemProperties", {S_OK, KXSYS_E_NO_ITEM, E_OUTOFMEMORY}},
    {"ReportAllItems", {S_OK, S_FALSE, E_OUTOFMEMORY}},
    {"QueryInterface", {S_OK}},
    {"Advise", {S_OK, E_FAIL, E_OUTOFMEMORY}},
    {"Advise(null)", {S_OK}},
    {"Stop", {S_OK}},
};

class HostSessionSweep : public ::testing::Test {
protected:
    void SetUp() override {
        vornSimReset();
        for (uint32_t identifier : kDevices)
            vornSimInsertDevice(reportableDevice(identifier).c_str());
        vornSimInsertDevice(hiddenDevice(0x3000).c_str());
        vornSimWaitIdle();
        Session reference;
        carefulHost(reference);
        ASSERT_TRUE(reference.answered("Start", S_OK));
        ASSERT_TRUE(reference.bag);
        referenceBag_ = snapshotOf(reference.bag.get());
        for (const auto &bag : reference.collector.bags)
            referenceReport_[itemNameOf(bag.get())] = snapshotOf(bag.get());
        ASSERT_EQ(referenceReport_.size(), kDevices.size());
    }
    void TearDown() override {
        stopAllInjection();
        vornSimReset();
        vornSimWaitIdle();
    }

    void checkAnswers(const Session &s, bool complete) {
        for (const auto &[step, status] : s.status) {
            const std::vector<HRESULT> &documented = kDocumented.at(step);
            EXPECT_NE(std::find(documented.begin(), documented.end(), status), documented.end())
                << step << " answered 0x" << std::hex << uint32_t(status);
        }
        if (complete) {
            for (const auto &[step, status] : s.status) {
                EXPECT_EQ(status, step == "Next" ? S_FALSE : S_OK) << step << ": no failure met, yet";
            }
        }
    }

    // Every success is complete; what a failure handed out is whole as far as it goes.
    void checkCareful(Session &s, bool complete) {
        checkAnswers(s, complete);
        if (!s.answered("create", S_OK))
            return;
        const bool started = s.answered("Start", S_OK);
        if (!started) {
            EXPECT_FALSE(s.answered("EnumItemNames", S_OK)) << "a failed Start lists nothing";
            EXPECT_FALSE(s.answered("GetItemProperties", S_OK));
            EXPECT_TRUE(s.collector.bags.empty());
        }
        if (s.answered("EnumItemNames", S_OK)) {
            EXPECT_TRUE(started);
        }
        if (s.answered("Next", S_FALSE)) {
            ASSERT_EQ(s.fetchedCount, 3u);
            std::set<std::u16string> names;
            for (ULONG i = 0; i < s.fetchedCount; ++i)
                names.insert(wide(s.fetched[i]));
            EXPECT_EQ(names, std::set<std::u16string>({itemName(kDevices[0]), itemName(kDevices[1]), itemName(kDevices[2])}));
        } else {
            EXPECT_EQ(s.fetchedCount, 0u) << "a failed Next hands out nothing";
        }
        if (s.answered("GetItemProperties", S_OK)) {
            const BagSnapshot got = snapshotOf(s.bag.get());
            EXPECT_TRUE(isComplete(got, referenceBag_)) << "the bag looked up is complete: " << differences(got, referenceBag_);
        } else {
            EXPECT_FALSE(s.bag);
        }
        for (const auto &bag : s.collector.bags) {
            const std::u16string name = itemNameOf(bag.get());
            EXPECT_TRUE(referenceReport_.count(name) && isComplete(snapshotOf(bag.get()), referenceReport_[name]))
                << "every bag reported is complete";
        }
        if (s.answered("ReportAllItems", S_OK)) {
            EXPECT_EQ(s.collector.bags.size(), kDevices.size());
        }
        checkChanges(s, complete && s.answered("Advise", S_OK));
    }

    // The runtime's call for a node's identifier block has no status: when the runtime's memory
    // runs out there, the block is missing as if the node had none, which is the runtime's to
    // report. Such a bag lacks the node GUID alone.
    bool isComplete(const BagSnapshot &got, const BagSnapshot &reference) const {
        if (got == reference)
            return true;
        BagSnapshot withoutGuid = reference;
        withoutGuid.values.erase(kTagNodeGuid);
        withoutGuid.changed.erase(kTagNodeGuid);
        return failingRuntimeMemory_ && got == withoutGuid;
    }

    void checkLettingGo(Session &s, bool complete) {
        checkAnswers(s, complete);
        checkChanges(s, false); // the release may come before the worker's one call: it is dropped then
        EXPECT_EQ(s.sink.callsAfterRelease.load(), 0u) << "no sink call once the expert let the sink go";
        EXPECT_EQ(s.sink.callsWithABrokenExpert.load(), 0u);
    }

    void checkChanges(Session &s, bool mustArrive) {
        EXPECT_EQ(s.sink.references.load(), 0u) << "a withdrawn or refused sink holds no reference";
        const auto changes = s.sink.readChanges();
        ASSERT_LE(changes.size(), 1u);
        for (const auto &[kind, name] : changes) {
            EXPECT_EQ(kind, ULONG(kxSysDeviceInserted));
            EXPECT_TRUE(name == itemName(kArriving));
        }
        if (mustArrive) {
            EXPECT_EQ(changes.size(), 1u);
        }
    }

    // One session; returns whether it got through without meeting an injected failure (known
    // only when failing the k-th allocation alone).
    std::optional<bool> runOnce(const Host &host, void (HostSessionSweep::*check)(Session &, bool),
                                const Allocator &allocator, uint32_t k, bool onlyOne) {
        const LiveCounts before;
        failingRuntimeMemory_ = allocator.fail == &vornSimFailAllocations;
        std::optional<bool> complete;
        {
            Session session;
            allocator.fail(k - 1, onlyOne ? 1 : kEveryOneAfter);
            host(session);
            if (onlyOne)
                complete = failureStillAhead(allocator, k); // a worker's call may come or be dropped
            allocator.fail(0, 0);
            (this->*check)(session, complete.value_or(false));
        }
        // The expert may still be ending on its worker.
        for (int i = 0; i < 2000 && !(LiveCounts() == before); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(LiveCounts(), before) << "nothing registered, nothing live";
        return complete;
    }

    uint32_t sweep(const char *hostName, const Host &host, void (HostSessionSweep::*check)(Session &, bool)) {
        {
            Session plain;
            host(plain);
            steps_ = uint32_t(plain.status.size());
        }
        uint32_t points = 0;
        for (const Allocator &allocator : allocators()) {
            uint32_t k = 1;
            for (; k < kSweepLimit; ++k) {
                SCOPED_TRACE(std::string(hostName) + ", " + allocator.name + ", allocation " + std::to_string(k));
                if (runOnce(host, check, allocator, k, true).value_or(true))
                    break;
                runOnce(host, check, allocator, k, false);
                if (::testing::Test::HasFailure())
                    return points;
            }
            EXPECT_LT(k, kSweepLimit) << hostName << " never got through";
            std::cout << "  " << hostName << ", " << allocator.name << ": " << k - 1 << " allocations\n";
            points += k - 1;
        }
        return points;
    }

    void report(const char *figure, uint32_t points) {
        std::cout << figure << ": " << steps_ << " operations per session, " << points
                  << " allocation points over " << allocators().size()
                  << " allocators, each failed alone and with all after it\n";
        RecordProperty(std::string(figure) + "_operations", int(steps_));
        RecordProperty(std::string(figure) + "_allocation_points", int(points));
        RecordProperty(std::string(figure) + "_allocators", int(allocators().size()));
    }

    uint32_t steps_ = 0;
    bool failingRuntimeMemory_ = false;
    BagSnapshot referenceBag_;
    std::map<std::u16string, BagSnapshot> referenceReport_;
};

TEST_F(HostSessionSweep, CarefulHostSessionFailsCleanlyAtEveryAllocation) {
    report("careful host", sweep("careful host", carefulHost, &HostSessionSweep_CarefulHostSessionFailsCleanlyAtEveryAllocation_Test::checkCareful));
}

TEST_F(HostSessionSweep, HostLettingGoWhileStartedAndAdvisedLeavesNothingBehind) {
    report("host letting go", sweep("host letting go", hostLettingGo, &HostSessionSweep_HostLettingGoWhileStartedAndAdvisedLeavesNothingBehind_Test::checkLettingGo));
}

} // namespace
} // namespace reliability
