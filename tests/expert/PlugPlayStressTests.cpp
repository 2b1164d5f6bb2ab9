// Runtime threads insert and remove devices while host threads query, advise and withdraw. Every
// change queued while a sink was advised is delivered exactly once; per device, what is delivered
// keeps the order in which it happened.
#include <algorithm>
#include <array>
#include <map>
#include <thread>

#include "WorkerFixture.h"

namespace worker_test {
namespace {

// Four runtime-side threads insert and remove devices while two host threads list and query them
// and another host thread cycles through advising, replacing and withdrawing three sinks. Each
// change is stored with a flag saying whether it must be delivered, taken from a shared epoch
// counter read before and after it. All sinks write to one log keyed by device name. The changing
// threads are joined first, then the host threads are stopped, and only after the final withdrawal
// is the log compared with the expectations.
constexpr int kChangingThreads = 4;
constexpr int kDevicesPerThread = 250; // each inserted and removed once: 2000 changes in all
constexpr int kQueryingThreads = 2;

// What one change must come to: delivered for certain when it was queued entirely within one
// advised period (between Advise(sink) returning and Advise(null) being called), else at most.
struct Expectation {
    std::u16string name;
    ULONG kind;
    bool mustArrive;
};

// The epoch is raised just after Advise(sink) returns and again just before Advise(nullptr) is
// called, so an odd value lies wholly inside the advised time. Two equal odd readings around a
// change prove that a sink was advised throughout; comparing the values also catches a withdrawal
// and a new advice in between, as in 3 and then 5.
class AdvisedPeriods {
public:
    // Odd while a sink is advised.
    uint32_t now() const { return epoch_.load(); }
    static bool advised(uint32_t epoch) { return epoch % 2 == 1; }
    void begin() { ++epoch_; }
    void end() { ++epoch_; }

private:
    std::atomic<uint32_t> epoch_{0};
};

// One log serves all three sinks because a device's insertion and removal may reach different
// ones. The order of kinds under a name is the order of the calls.
class DeliveryLog {
public:
    void record(const Change &change) {
        std::lock_guard<std::mutex> guard(mutex_);
        byDevice_[change.name].push_back(change.kind);
    }
    std::map<std::u16string, std::vector<ULONG>> byDevice() {
        std::lock_guard<std::mutex> guard(mutex_);
        return byDevice_;
    }

private:
    std::mutex mutex_;
    std::map<std::u16string, std::vector<ULONG>> byDevice_;
};

void changeDevices(int thread, AdvisedPeriods &periods, std::vector<Expectation> &expectations) {
    for (int i = 0; i < kDevicesPerThread; ++i) {
        // The thread number fills the top byte, so names never collide between threads: thread 0
        // starts at 0x01000000 and thread 3 ends at 0x040000F9.
        const uint32_t identifier = 0x01000000u * uint32_t(thread + 1) + uint32_t(i);
        const std::u16string name = itemName(identifier);
        uint32_t before = periods.now();
        const uint32_t handle = vornSimInsertDevice(reportableDevice(identifier).c_str());
        vornSimWaitIdle();
        // The epoch is read again only after the wait for idle. Readings 3 and 3 make the change
        // mandatory; 3 and 4, or 2 and 2, leave it optional.
        expectations.push_back({name, kxSysDeviceInserted, before == periods.now() && AdvisedPeriods::advised(before)});
        if (handle == 0)
            return; // reported by the caller as a missing expectation
        // The removal is a change of its own and needs a fresh reading, since the period may have
        // ended since the insertion.
        before = periods.now();
        vornSimRemoveDevice(handle);
        vornSimWaitIdle();
        expectations.push_back({name, kxSysDeviceRemoved, before == periods.now() && AdvisedPeriods::advised(before)});
    }
}

void query(IkxSysExpert *expert, const std::atomic<bool> &done, std::atomic<uint32_t> &unexpected) {
    while (!done.load()) {
        zu::com::CZUComPtr<IkxSysEnumStringList> names;
        const HRESULT listed = expert->EnumItemNames(names.put());
        // S_FALSE means that no device is listed at the moment, which is normal here.
        if (listed == S_FALSE)
            continue;
        if (listed != S_OK) {
            ++unexpected;
            continue;
        }
        BSTR name = nullptr;
        ULONG fetched = 0;
        for (int i = 0; i < 4 && names->Next(1, &name, &fetched) == S_OK; ++i) {
            zu::com::CZUComPtr<IkxSysPropertyBag> bag;
            const HRESULT got = expert->GetItemProperties(name, bag.put());
            if (got != S_OK && got != HRESULT(0x80040375)) // a device gone meanwhile
                ++unexpected;
            SysFreeString(name);
        }
    }
}

void adviseAndWithdraw(IkxSysExpertPlugPlay *plugPlay, std::array<RecordingSink, 3> &sinks, AdvisedPeriods &periods,
                       const std::atomic<bool> &done, std::atomic<uint32_t> &unexpected) {
    // Round 0 advises sink 0 and replaces it with sink 1, rounds 1 and 2 advise sinks 1 and 2
    // alone, and round 3 starts again. The flag is read only between rounds, so the loop never
    // leaves a sink advised.
    for (size_t round = 0; !done.load(); ++round) {
        if (plugPlay->Advise(&sinks[round % sinks.size()]) != S_OK)
            ++unexpected;
        periods.begin();
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        if (round % 3 == 0) { // a replacement keeps the period going
            if (plugPlay->Advise(&sinks[(round + 1) % sinks.size()]) != S_OK)
                ++unexpected;
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
        // Must come before the withdrawal: otherwise a change arriving while Advise(nullptr) takes
        // effect would count as mandatory.
        periods.end();
        if (plugPlay->Advise(nullptr) != S_OK)
            ++unexpected;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// A removal alone is allowed because the insertion may have fallen between two advised periods. A
// repeated kind, or a removal before its insertion, matches no entry.
bool isInOrderOnce(const std::vector<ULONG> &kinds) {
    static const std::vector<std::vector<ULONG>> allowed{
        {}, {kxSysDeviceInserted}, {kxSysDeviceRemoved}, {kxSysDeviceInserted, kxSysDeviceRemoved}};
    return std::find(allowed.begin(), allowed.end(), kinds) != allowed.end();
}

TEST_F(WorkerTest, ConcurrentChangesQueriesAndAdviceDeliverEachChangeOnceInOrder) {
    std::array<RecordingSink, 3> sinks;
    DeliveryLog log;
    for (RecordingSink &sink : sinks)
        sink.onChange = [&](IkxSysExpert *, const Change &change) { log.record(change); };
    AdvisedPeriods periods;
    std::atomic<bool> done{false};
    std::atomic<uint32_t> unexpected{0};
    // Sized before the threads start, so the element references they hold stay valid. Each thread
    // fills only its own vector, which is read after the join and needs no lock.
    std::vector<std::vector<Expectation>> expectations(kChangingThreads);

    std::thread adviser(adviseAndWithdraw, plugPlay_.get(), std::ref(sinks), std::ref(periods), std::cref(done),
                        std::ref(unexpected));
    std::vector<std::thread> hosts;
    for (int i = 0; i < kQueryingThreads; ++i)
        hosts.emplace_back(query, expert_.get(), std::cref(done), std::ref(unexpected));
    std::vector<std::thread> runtimeSide;
    for (int i = 0; i < kChangingThreads; ++i)
        runtimeSide.emplace_back(changeDevices, i, std::ref(periods), std::ref(expectations[size_t(i)]));
    for (std::thread &thread : runtimeSide)
        thread.join();
    // Set only once all changes are made, so that queries and advice overlap them to the end.
    done.store(true);
    adviser.join();
    for (std::thread &thread : hosts)
        thread.join();
    ASSERT_EQ(plugPlay_->Advise(nullptr), S_OK);

    EXPECT_EQ(unexpected.load(), 0u);
    const std::map<std::u16string, std::vector<ULONG>> delivered = log.byDevice();
    size_t mandatory = 0;
    for (const std::vector<Expectation> &perThread : expectations) {
        // An insertion that returned handle 0 ends its thread early and leaves fewer than the 500
        // entries expected here.
        EXPECT_EQ(perThread.size(), size_t(2 * kDevicesPerThread));
        for (const Expectation &change : perThread) {
            const auto found = delivered.find(change.name);
            // A device missing from the log counts as an empty history, which fails only if one of
            // its changes was mandatory.
            const std::vector<ULONG> kinds = found != delivered.end() ? found->second : std::vector<ULONG>{};
            EXPECT_TRUE(isInOrderOnce(kinds))
                << "delivered out of order or twice: " << std::string(change.name.begin(), change.name.end());
            if (change.mustArrive) {
                ++mandatory;
                EXPECT_NE(std::find(kinds.begin(), kinds.end(), change.kind), kinds.end())
                    << "a change queued while advised was lost: kind " << change.kind << " of "
                    << std::string(change.name.begin(), change.name.end());
            }
        }
    }
    EXPECT_GT(mandatory, 0u) << "the run never had a change inside an advised period";
    for (RecordingSink &sink : sinks) {
        EXPECT_EQ(sink.refCount(), 0u);
        EXPECT_EQ(sink.callsWithoutReference(), 0u);
        EXPECT_EQ(sink.malformedEnumerators(), 0u);
    }
}

} // namespace
} // namespace worker_test
