// Several host threads listing, translating, reporting and using a shared bag while test threads
// insert and remove devices through the simulated runtime and another advises and withdraws
// sinks. At the end: the inventory is the runtime's set, each sink got exactly the changes made
// while it was advised, once each and in order per device, and nothing is left behind.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ReliabilitySupport.h"
#include "com/CZUComPtr.h"
#include "com/LiveObjects.h"
#include "expert/ExpertFactory.h"
#include "propertybag/CkxDynamicPropertyBag.h"
#include "support/CountedSink.h"
#include "vornSim.h"
#ifndef _WIN32
#include "winapi_test.h"
#endif

namespace stress {
namespace {

using zu::com::CZUComPtr;

#ifdef _WIN32
constexpr uint32_t kDevicesPerFeeder = 120; // every call crosses Wine's thread machinery
#else
constexpr uint32_t kDevicesPerFeeder = 500;
#endif
constexpr uint32_t kFeeders = 3;
// A sink serves one advised period and is not reused, so this bounds the periods adviseAndWithdraw
// can run; sinks_ and expected_ are both built to this length and share an index.
constexpr uint32_t kMaxSinks = 400;

using reliability::itemName;

// The identifier goes into the "id" value. The tests later look the same device up by itemName of
// that identifier, so the two must keep agreeing.
std::string device(uint32_t identifier) {
    return R"({"codes": {"bus": " usb"}, "values": {"id": )" + std::to_string(identifier) +
           R"(, "product_primary": 1}, "texts": {"vendor_name": "Varnholt"}})";
}

// Asks for one name per call, so S_OK means exactly one was fetched; S_FALSE at the end and a
// failure both end the loop. The string is freed in the last round too, when it is normally still
// null, which SysFreeString accepts. The non-Windows builds count live strings at the end, so a
// missed free would fail the test.
std::vector<std::u16string> drain(IkxSysEnumStringList *names) {
    std::vector<std::u16string> all;
    for (;;) {
        BSTR name = nullptr;
        ULONG fetched = 0;
        const HRESULT status = names->Next(1, &name, &fetched);
        if (status == S_OK)
            all.push_back(wide(name));
        SysFreeString(name);
        if (status != S_OK)
            return all;
    }
}

using Deliveries = std::map<std::u16string, std::vector<ULONG>>; // kinds per item name, in order

// Records what arrives, keyed by item name. The lock covers the map alone; malformed_ is atomic so
// that it can be counted before the lock is taken.
class Sink final : public CountedSink {
public:
    Deliveries deliveries() {
        std::lock_guard<std::mutex> guard(mutex_);
        return deliveries_;
    }
    uint32_t malformed() const { return malformed_; }

    HRESULT STDMETHODCALLTYPE OnDeviceChange(IkxSysExpert *, ULONG kind, IkxSysEnumStringList *names) override {
        const std::vector<std::u16string> all = names != nullptr ? drain(names) : std::vector<std::u16string>{};
        // A well-formed notice carries one name and comes while somebody still holds a reference
        // to the sink. Anything else is counted and not recorded, and the test later expects that
        // count to be 0.
        if (all.size() != 1 || references_ == 0) {
            ++malformed_;
            return S_OK;
        }
        std::lock_guard<std::mutex> guard(mutex_);
        deliveries_[all.front()].push_back(kind);
        return S_OK;
    }

private:
    std::atomic<uint32_t> malformed_{0};
    std::mutex mutex_;
    Deliveries deliveries_;
};

// Lives on the stack of queryHost, one per querying thread, so Release only counts down and
// deletes nothing. The count must be back at 0 when the thread is done.
class Collector final : public IkxSysItemCollector {
public:
    HRESULT STDMETHODCALLTYPE GetCount(ULONG *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetItem(ULONG, IkxSysPropertyBag **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE AddItem(IkxSysPropertyBag *bag) override {
        // A bag that is null or has no item name adds 1000000 instead of 1, so a single bad one is
        // enough to break the bound that queryHost checks at its end.
        bags += bag != nullptr && bag->HasTag(kTagItemName) == S_OK ? 1 : 1000000;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void **out) override {
        if (out != nullptr)
            *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
    std::atomic<ULONG> references{0};
    uint64_t bags = 0;
};

// The first few devices whose deliveries differ, as "name: got [kinds] expected [kinds]".
std::string differences(const Deliveries &got, const Deliveries &expected) {
    // Joins the kinds as digits in order of arrival; a name that one side lacks gives "[]", so a
    // lost or surplus device shows up as well.
    const auto kinds = [](const Deliveries &all, const std::u16string &name) {
        std::string text;
        const auto found = all.find(name);
        if (found != all.end())
            for (ULONG kind : found->second)
                text += std::to_string(kind);
        return "[" + text + "]";
    };
    std::set<std::u16string> names;
    for (const Deliveries *side : {&got, &expected})
        for (const auto &entry : *side)
            names.insert(entry.first);
    std::string out;
    int shown = 0;
    // The counter is reached only when the kinds differ, so equal devices do not use up the four
    // places.
    for (const std::u16string &name : names)
        if (kinds(got, name) != kinds(expected, name) && shown++ < 4)
            out += std::string(name.begin(), name.end()) + ": got " + kinds(got, name) + " expected " +
                   kinds(expected, name) + "; ";
    return out;
}

// Device changes pass the gate together, advising alone; an adviser waiting at the gate goes
// next, so that the changes cannot starve it. Built on a plain mutex and condition variable, as
// std::shared_mutex in the posix-thread Windows build sometimes lets a writer in beside readers.
class AdviseGate {
public:
    // Holds one entry through the gate and gives it back at the end of its scope. It cannot be
    // copied, as a second destructor would leave the gate twice and make the count of changes
    // wrong.
    class Pass {
    public:
        Pass(AdviseGate &gate, void (AdviseGate::*leave)()) : gate_(gate), leave_(leave) {}
        Pass(const Pass &) = delete;
        Pass &operator=(const Pass &) = delete;
        ~Pass() { (gate_.*leave_)(); }

    private:
        AdviseGate &gate_;
        void (AdviseGate::*leave_)();
    };

    // Several changes may be inside together. A thread must not ask for a second pass while it
    // holds one: an adviser arriving in between would wait for the first pass while the second
    // waits for the adviser.
    Pass change() {
        std::unique_lock<std::mutex> lock(mutex_);
        opened_.wait(lock, [this] { return !adviserWaiting_ && !advising_; });
        ++changes_;
        return Pass(*this, &AdviseGate::leaveChange);
    }
    Pass advise() {
        std::unique_lock<std::mutex> lock(mutex_);
        // Set before the wait, so newcomers in change() stop at once and changes_ can only fall.
        // It is a flag and not a count, which suits the single advising thread that uses the gate.
        adviserWaiting_ = true;
        opened_.wait(lock, [this] { return changes_ == 0 && !advising_; });
        // Cleared before advising_ is set, but under the same lock, so no change can see both
        // flags down and slip in.
        adviserWaiting_ = false;
        advising_ = true;
        return Pass(*this, &AdviseGate::leaveAdvise);
    }

private:
    void leaveChange() {
        std::lock_guard<std::mutex> guard(mutex_);
        // Only an adviser waits for changes_ to fall, and it needs 0, so earlier leavers have
        // nobody to wake.
        if (--changes_ == 0)
            opened_.notify_all();
    }
    void leaveAdvise() {
        std::lock_guard<std::mutex> guard(mutex_);
        advising_ = false;
        // Several feeders may be held up by one adviser, so all of them are woken.
        opened_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable opened_;
    uint32_t changes_ = 0;
    bool adviserWaiting_ = false;
    bool advising_ = false;
};

// The member initialisers take the readings, so constructing a Counts is taking a snapshot; a
// later one is compared with it field by field.
struct Counts {
    uint32_t runtimeBlocks = vornSimLiveBlocks();
    uint32_t objects = zu::com::liveObjectCount();
    uint32_t observers = vornSimObserverCount();
#ifndef _WIN32
    uint32_t taskBlocks = winapiLiveTaskBlocks();
    uint32_t strings = winapiLiveStrings();
#endif
};

class ConcurrencyStress : public ::testing::Test {
protected:
    void SetUp() override {
        // The order matters: remains of an earlier test are cleared and the runtime is idle before
        // the snapshot, and the snapshot comes before the expert exists, so whatever the expert
        // fails to give back shows as a surplus.
        vornSimReset();
        vornSimWaitIdle();
        start_ = std::make_unique<Counts>();
        ASSERT_EQ(zu::expert::createGatedExpert(expert_.put()), S_OK);
        ASSERT_EQ(expert_->Start(), S_OK);
        ASSERT_EQ(expert_->QueryInterface(IID_IkxSysExpertPlugPlay, plugPlay_.putVoid()), S_OK);
        // All sinks are made before any thread starts, so the vector does not change while the
        // adviser takes pointers from it.
        for (uint32_t i = 0; i < kMaxSinks; ++i)
            sinks_.push_back(std::make_unique<Sink>());
        expected_.resize(kMaxSinks);
    }

    // Inserts and removes its own devices; each change is made inside the advise gate, so it falls
    // wholly inside one advised period or wholly outside every one.
    void feed(uint32_t feeder) {
        std::vector<std::pair<uint32_t, uint32_t>> present; // identifier, handle
        for (uint32_t i = 0; i < kDevicesPerFeeder; ++i) {
            // Gives feeders separate ranges: feeder 0 counts from 0x10000 and feeder 1 from
            // 0x20000, and 500 devices stay far below the gap. A device therefore belongs to one
            // thread, which fixes the order of its changes.
            const uint32_t identifier = 0x10000 * (feeder + 1) + i;
            announce(identifier, kxSysDeviceInserted, [&] {
                const uint32_t handle = vornSimInsertDevice(device(identifier).c_str());
                EXPECT_NE(handle, 0u);
                present.emplace_back(identifier, handle);
            });
            if (i % 4 != 3 && present.size() > 1) { // three in four leave again, a little later
                // Takes the last but one, so the newest device stays for now. Device 0 goes at i =
                // 1 and device 1 at i = 2; i = 3 removes none, leaving 2 and 3; at i = 4 device 3
                // goes and 2 stays for good. With 500 devices a feeder makes 374 removals and
                // leaves 126 present.
                const uint32_t gone = present[present.size() - 2].first;
                const uint32_t handle = present[present.size() - 2].second;
                present.erase(present.end() - 2);
                announce(gone, kxSysDeviceRemoved, [&] { EXPECT_EQ(vornSimRemoveDevice(handle), 0); });
            }
        }
        // Feeders may finish at the same time, and all of them add to the one set.
        std::lock_guard<std::mutex> guard(recordMutex_);
        for (const auto &entry : present)
            remaining_.insert(itemName(entry.first));
    }

    std::vector<std::thread> startFeeders() {
        std::vector<std::thread> threads;
        for (uint32_t feeder = 0; feeder < kFeeders; ++feeder)
            threads.emplace_back([this, feeder] {
                feed(feeder);
                // Counted down only after the last change, as the other threads loop until this
                // reaches 0. It starts at kFeeders and not at 0, so a thread that runs before the
                // feeders does not stop at once.
                --feedersRunning_;
            });
        return threads;
    }

    // Makes one change and records what the advised sink should receive. The pass covers the
    // change, the wait and the record, so no sink can be advised or withdrawn between them.
    template <class Change> void announce(uint32_t identifier, ULONG kind, Change &&change) {
        const AdviseGate::Pass pass = gate_.change();
        change();
        // Waiting inside the pass keeps the runtime's work for this change from running over into
        // another advised period.
        vornSimWaitIdle();
        ++changesMade_;
        // Stable while the pass is held, since it is written only under an advising pass. At -1 no
        // sink is advised and the change is expected nowhere.
        const int sink = advisedSink_.load();
        if (sink >= 0) {
            // Other feeders can hold change passes at the same moment, so the gate alone does not
            // protect expected_.
            std::lock_guard<std::mutex> record(recordMutex_);
            expected_[size_t(sink)][itemName(identifier)].push_back(kind);
        }
    }

    void adviseAndWithdraw() {
        // Ends when the feeders are done or the sinks run out. A round withdraws the sink it
        // advised, so none is left advised when the loop ends.
        for (int sink = 0; sink < int(kMaxSinks) && feedersRunning_.load() > 0; ++sink) {
            {
                const AdviseGate::Pass pass = gate_.advise();
                EXPECT_EQ(plugPlay_->Advise(sinks_[size_t(sink)].get()), S_OK);
                // Set before the pass is given up, so the first change let in afterwards is
                // already recorded for this sink.
                advisedSink_ = sink;
            }
            // Sleeps without a pass, as holding one would keep the feeders out and leave the sink
            // nothing to receive.
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            {
                const AdviseGate::Pass pass = gate_.advise();
                EXPECT_EQ(plugPlay_->Advise(nullptr), S_OK); // returns once every queued change is delivered
                advisedSink_ = -1;
            }
            ++adviseCalls_;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    void queryHost() {
        Collector collector;
        while (feedersRunning_.load() > 0) {
            CZUComPtr<IkxSysEnumStringList> names;
            const HRESULT listed = expert_->EnumItemNames(names.put());
            EXPECT_TRUE(listed == S_OK || listed == S_FALSE);
            const std::vector<std::u16string> all = names ? drain(names.get()) : std::vector<std::u16string>{};
            // Asks for every seventh name only, so that a round stays short and fresh listings
            // keep coming while devices change.
            for (size_t i = 0; i < all.size(); i += 7) {
                CZUComPtr<IkxSysPropertyBag> bag;
                const HRESULT found = expert_->GetItemProperties(reinterpret_cast<const OLECHAR *>(all[i].c_str()), bag.put());
                // A device may leave between the listing and this question, so a missing item is a
                // correct answer; any other failure is not.
                EXPECT_TRUE(found == S_OK || found == KXSYS_E_NO_ITEM) << std::hex << found;
                if (found == S_OK) {
                    BSTR echoed = nullptr;
                    EXPECT_EQ(bag->GetString(kTagItemName, &echoed), S_OK);
                    EXPECT_TRUE(wide(echoed) == all[i]);
                    SysFreeString(echoed);
                }
                ++hostCalls_;
            }
            const HRESULT reported = expert_->ReportAllItems(&collector);
            EXPECT_TRUE(reported == S_OK || reported == S_FALSE);
            hostCalls_ += 2;
        }
        EXPECT_LT(collector.bags, 1000000u) << "every reported bag names its item";
        EXPECT_EQ(collector.references.load(), 0u);
    }

    // One thread holds the bag across a write and a read: nobody else's write may come between.
    void holdBag(IkxSysPropertyBag4 *bag, LONG seed) {
        // Two threads run this on one bag with seeds 0 and 1048576. In round 5 one writes 5 and
        // the other 1048581, so a write that got past the lock would show in the value read back.
        for (LONG round = 0; feedersRunning_.load() > 0; ++round) {
            EXPECT_EQ(bag->Lock(), S_OK);
            EXPECT_EQ(bag->SetLong(1, seed + round), S_OK);
            LONG read = 0;
            EXPECT_EQ(bag->GetLong(1, &read), S_OK);
            EXPECT_EQ(read, seed + round) << "another thread wrote while the bag was held";
            EXPECT_EQ(bag->Unlock(), S_OK);
            bagCalls_ += 5;
            std::this_thread::yield();
        }
    }

    void churnBag(IkxSysPropertyBag4 *bag) {
        for (ULONG round = 0; feedersRunning_.load() > 0; ++round) {
            // Uses tags 10 to 29 in turn and so keeps away from tag 1, which the holders check.
            const ULONG tag = 10 + round % 20;
            EXPECT_EQ(bag->SetString(tag, reinterpret_cast<const OLECHAR *>(u"text")), S_OK);
            CZUComPtr<IkxSysPropertyBag> clone;
            EXPECT_EQ(bag->Clone(clone.put()), S_OK);
            // Tag 1 is set before the threads start and is not removed by any of them, so a clone
            // must have it whatever moment it was taken.
            EXPECT_EQ(clone->HasTag(1), S_OK);
            CZUComPtr<IkxSysEnumPropertyTag> tags;
            // S_OK and not an empty answer is due here: this thread has just set a tag, and it is
            // the only one that clears the changes.
            EXPECT_EQ(bag->EnumChangedTags(tags.put()), S_OK);
            if (round % 3 == 0) {
                EXPECT_EQ(bag->Remove(tag), S_OK);
            }
            bag->ClearChanges();
            bagCalls_ += 6;
            std::this_thread::yield();
        }
    }

    // The caller must first release its own enumerators and bags, as they would count as left
    // behind. The expert is stopped and released before the runtime is reset, and the counts are
    // read only once the runtime is idle.
    void stopReleaseAndExpectNothingLeft() {
        plugPlay_.reset();
        EXPECT_EQ(expert_->Stop(), S_OK);
        expert_.reset();
        vornSimReset();
        vornSimWaitIdle();
        const Counts end;
        EXPECT_EQ(end.runtimeBlocks, start_->runtimeBlocks);
        EXPECT_EQ(end.objects, start_->objects);
        EXPECT_EQ(end.observers, start_->observers);
#ifndef _WIN32
        EXPECT_EQ(end.taskBlocks, start_->taskBlocks);
        EXPECT_EQ(end.strings, start_->strings);
#endif
    }

    CZUComPtr<IkxSysExpert> expert_;
    CZUComPtr<IkxSysExpertPlugPlay> plugPlay_;
    std::vector<std::unique_ptr<Sink>> sinks_;
    std::unique_ptr<Counts> start_;

    AdviseGate gate_;
    // Index into sinks_ and expected_, or -1 between advised periods.
    std::atomic<int> advisedSink_{-1};
    std::atomic<uint32_t> feedersRunning_{kFeeders};
    // Guards expected_ and remaining_ while threads run; the tests read both without it after
    // joining them.
    std::mutex recordMutex_;
    std::vector<Deliveries> expected_;
    std::set<std::u16string> remaining_;
    std::atomic<uint64_t> changesMade_{0}, hostCalls_{0}, bagCalls_{0}, adviseCalls_{0};
};

TEST_F(ConcurrencyStress, InventoryAndDeliveriesStayExactUnderConcurrentUse) {
    CZUComPtr<IkxSysPropertyBag4> bag = CZUComPtr<IkxSysPropertyBag4>::attach(zu::propertybag::createBag());
    // Must come before the threads start, since churnBag expects tag 1 in its first clone.
    ASSERT_EQ(bag->SetLong(1, 0), S_OK);
    {
        std::vector<std::thread> threads = startFeeders();
        threads.emplace_back([this] { adviseAndWithdraw(); });
        threads.emplace_back([this] { queryHost(); });
        threads.emplace_back([this] { queryHost(); });
        threads.emplace_back([this, &bag] { holdBag(bag.get(), 0); });
        threads.emplace_back([this, &bag] { holdBag(bag.get(), 1 << 20); });
        threads.emplace_back([this, &bag] { churnBag(bag.get()); });
        for (std::thread &thread : threads)
            thread.join();
    }
    vornSimWaitIdle();

    CZUComPtr<IkxSysEnumStringList> names;
    ASSERT_EQ(expert_->EnumItemNames(names.put()), S_OK);
    const std::vector<std::u16string> listed = drain(names.get());
    EXPECT_EQ(std::set<std::u16string>(listed.begin(), listed.end()), remaining_);
    // The set comparison hides repeats: a list of A, A, B equals the set A, B, and only the sizes
    // 3 and 2 tell them apart.
    EXPECT_EQ(listed.size(), remaining_.size()) << "no device listed twice";

    uint64_t delivered = 0;
    uint32_t advisedPeriods = 0;
    for (uint32_t sink = 0; sink < kMaxSinks; ++sink) {
        const Deliveries got = sinks_[sink]->deliveries();
        // Covers the unused sinks too: if the feeders end early, both sides are empty for the
        // rest.
        EXPECT_TRUE(got == expected_[sink]) << "sink " << sink << " got other changes than those made while it was advised: "
                                            << differences(got, expected_[sink]);
        EXPECT_EQ(sinks_[sink]->malformed(), 0u);
        // The expert is still alive here, so a count of 0 shows that withdrawing gave the
        // references back, not the expert's own release.
        EXPECT_EQ(sinks_[sink]->refCount(), 0u);
        for (const auto &entry : got)
            delivered += entry.second.size();
        advisedPeriods += sinks_[sink]->deliveries().empty() && expected_[sink].empty() ? 0 : 1;
    }
    EXPECT_GT(adviseCalls_.load(), 1u) << "sinks were advised and withdrawn while devices changed";
    std::cout << "stress: " << changesMade_ << " device changes, " << delivered << " delivered to "
              << advisedPeriods << " sinks over " << adviseCalls_ << " advised periods, " << hostCalls_
              << " host queries, " << bagCalls_ << " bag calls\n";
    RecordProperty("device_changes", int(changesMade_));
    RecordProperty("changes_delivered", int(delivered));
    RecordProperty("host_and_bag_calls", int(hostCalls_ + bagCalls_));

    names.reset();
    bag.reset();
    stopReleaseAndExpectNothingLeft();
}

// One thread stops and starts the expert over and over while hosts list, translate and report
// and the runtime inserts and removes devices: a stopped expert holds no node the runtime frees,
// and each start lists every present device once.
TEST_F(ConcurrencyStress, StartAndStopToggledWhileHostsQueryAndDevicesChange) {
    std::atomic<uint64_t> toggles{0};
    {
        std::vector<std::thread> threads = startFeeders();
        threads.emplace_back([this] { queryHost(); });
        threads.emplace_back([this] { queryHost(); });
        // No adviser runs in this test, so announce records no deliveries and only the inventory
        // is compared. The loop checks its condition after Start, so the expert is left started.
        threads.emplace_back([this, &toggles] {
            while (feedersRunning_.load() > 0) {
                EXPECT_EQ(expert_->Stop(), S_OK);
                std::this_thread::yield();
                EXPECT_EQ(expert_->Start(), S_OK);
                ++toggles;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        for (std::thread &thread : threads)
            thread.join();
    }
    vornSimWaitIdle();

    // One more stop and start with all devices settled, so the list compared below comes from a
    // fresh start and not from changes followed along the way.
    ASSERT_EQ(expert_->Stop(), S_OK);
    ASSERT_EQ(expert_->Start(), S_OK);
    CZUComPtr<IkxSysEnumStringList> names;
    ASSERT_EQ(expert_->EnumItemNames(names.put()), S_OK);
    const std::vector<std::u16string> listed = drain(names.get());
    EXPECT_EQ(std::set<std::u16string>(listed.begin(), listed.end()), remaining_);
    EXPECT_EQ(listed.size(), remaining_.size()) << "no device listed twice";
    EXPECT_GT(toggles.load(), 1u) << "the expert was stopped and started while devices changed";
    std::cout << "stress: " << changesMade_ << " device changes, " << toggles << " stops and starts, " << hostCalls_
              << " host queries\n";
    RecordProperty("start_stop_toggles", int(toggles));

    names.reset();
    stopReleaseAndExpectNothingLeft();
}

} // namespace
} // namespace stress
