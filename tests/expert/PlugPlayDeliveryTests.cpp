// What the sink is told, and when: order, kinds, the one-name enumerator, the drain on withdrawal.
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "WorkerFixture.h"

namespace worker_test {
namespace {

using Changes = std::vector<std::pair<ULONG, std::u16string>>;

Changes kindsAndNames(const std::vector<Change> &changes) {
    Changes out;
    for (const Change &change : changes)
        out.emplace_back(change.kind, change.name);
    return out;
}

// The sink's first call waits until the gate opens, so that the changes after it queue up.
void holdFirstCall(RecordingSink &sink, Gate &release) {
    sink.onChange = [&release, firstCall = true](IkxSysExpert *, const Change &) mutable {
        if (std::exchange(firstCall, false))
            release.waitOpen();
    };
}

TEST_F(WorkerTest, ChangesQueuedDuringOneCallAreAllDeliveredInOrderAfterIt) {
    // The first call holds the worker, so the next changes queue up behind it and are signalled
    // while nobody waits: the worker must drain them all without a further wake-up.
    Gate release;
    holdFirstCall(sink_, release);
    ASSERT_EQ(plugPlay_->Advise(&sink_), S_OK);
    const uint32_t first = insert(0x10);
    ASSERT_TRUE(sink_.waitForChanges(1));
    insert(0x11);
    insert(0x12);
    remove(first);
    release.open();

    ASSERT_TRUE(sink_.waitForChanges(4));
    EXPECT_EQ(kindsAndNames(sink_.changes()), (Changes{{kxSysDeviceInserted, u"00000010"},
                                                       {kxSysDeviceInserted, u"00000011"},
                                                       {kxSysDeviceInserted, u"00000012"},
                                                       {kxSysDeviceRemoved, u"00000010"}}));
}

TEST_F(WorkerTest, EveryCallComesFromTheOneWorkerThreadWithTheExpertItself) {
    std::vector<IkxSysExpert *> experts;
    sink_.onChange = [&](IkxSysExpert *expert, const Change &) { experts.push_back(expert); };
    ASSERT_EQ(plugPlay_->Advise(&sink_), S_OK);
    insert(0x20);
    insert(0x21);
    ASSERT_TRUE(sink_.waitForChanges(2));
    ASSERT_EQ(plugPlay_->Advise(nullptr), S_OK);

    const std::vector<Change> changes = sink_.changes();
    EXPECT_NE(changes[0].thread, GetCurrentThreadId());
    EXPECT_EQ(changes[0].thread, changes[1].thread);
    EXPECT_EQ(experts, (std::vector<IkxSysExpert *>{expert_.get(), expert_.get()}));
}

TEST_F(WorkerTest, ChangesQueuedBeforeWithdrawalAreDeliveredBeforeItReturns) {
    // The worker is held in a call while the host withdraws, so the queued changes are still
    // waiting when the stop request arrives.
    Gate release;
    holdFirstCall(sink_, release);
    ASSERT_EQ(plugPlay_->Advise(&sink_), S_OK);
    insert(0x30);
    ASSERT_TRUE(sink_.waitForChanges(1));
    const uint32_t second = insert(0x31);
    remove(second);

    std::thread host([&] { EXPECT_EQ(plugPlay_->Advise(nullptr), S_OK); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // lets the withdrawal begin
    release.open();
    host.join();

    EXPECT_EQ(kindsAndNames(sink_.changes()), (Changes{{kxSysDeviceInserted, u"00000030"},
                                                       {kxSysDeviceInserted, u"00000031"},
                                                       {kxSysDeviceRemoved, u"00000031"}}));
    EXPECT_EQ(sink_.refCount(), 0u);
}

TEST_F(WorkerTest, NothingIsQueuedOrCalledWhileNoSinkIsAdvised) {
    insert(0x40); // before any sink
    ASSERT_EQ(plugPlay_->Advise(&sink_), S_OK);
    insert(0x41);
    ASSERT_TRUE(sink_.waitForChanges(1));
    ASSERT_EQ(plugPlay_->Advise(nullptr), S_OK);
    EXPECT_EQ(sink_.refCount(), 0u);
    insert(0x42); // after withdrawal

    ASSERT_EQ(plugPlay_->Advise(&otherSink_), S_OK);
    insert(0x43);
    ASSERT_TRUE(otherSink_.waitForChanges(1));
    ASSERT_EQ(plugPlay_->Advise(nullptr), S_OK);

    EXPECT_EQ(kindsAndNames(sink_.changes()), (Changes{{kxSysDeviceInserted, u"00000041"}}));
    EXPECT_EQ(kindsAndNames(otherSink_.changes()), (Changes{{kxSysDeviceInserted, u"00000043"}}));
}

// The worker runs out of memory making the first enumerator after a held call: that change is
// lost, and the changes behind it still arrive, without waiting for one more of their own.
TEST_F(WorkerTest, AChangeLostToExhaustedMemoryHoldsUpNoneBehindIt) {
    Gate release;
    holdFirstCall(sink_, release);
    ASSERT_EQ(plugPlay_->Advise(&sink_), S_OK);
    insert(0x50);
    ASSERT_TRUE(sink_.waitForChanges(1));
    insert(0x51);
    insert(0x52);
    vornSimFailAllocations(0, 1); // the next runtime block is the worker's, for 0x51
    release.open();
    ASSERT_TRUE(sink_.waitForChanges(2));
    vornSimFailAllocations(0, 0);
    insert(0x53);
    ASSERT_TRUE(sink_.waitForChanges(3));
    ASSERT_EQ(plugPlay_->Advise(nullptr), S_OK);

    EXPECT_EQ(kindsAndNames(sink_.changes()), (Changes{{kxSysDeviceInserted, u"00000050"},
                                                       {kxSysDeviceInserted, u"00000052"},
                                                       {kxSysDeviceInserted, u"00000053"}}));
}

// A sink that keeps a reference to every enumerator it is handed, its first call held at a gate
// so that the changes after it are taken out of the queue together.
class KeepingSink final : public CountedSink {
public:
    Gate firstCallGate;

    HRESULT STDMETHODCALLTYPE OnDeviceChange(IkxSysExpert *, ULONG, IkxSysEnumStringList *names) override {
        if (calls_.fetch_add(1) == 0)
            firstCallGate.waitOpen();
        std::lock_guard<std::mutex> guard(mutex_);
        kept_.emplace_back(names);
        return S_OK;
    }
    bool waitForCalls(uint32_t count) {
        for (int i = 0; i < 2000 && calls_.load() < count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return calls_.load() >= count;
    }
    // Each kept enumerator's names, read from its start; then lets go of them all.
    std::vector<std::u16string> namesAndRelease() {
        std::lock_guard<std::mutex> guard(mutex_);
        std::vector<std::u16string> names;
        for (const zu::com::CZUComPtr<IkxSysEnumStringList> &enumerator : kept_) {
            enumerator->Reset();
            std::u16string listed;
            BSTR name = nullptr;
            for (ULONG fetched = 0; enumerator->Next(1, &name, &fetched) == S_OK; name = nullptr) {
                listed += wide(name) + u";";
                SysFreeString(name);
            }
            names.push_back(listed);
        }
        kept_.clear();
        return names;
    }

private:
    std::atomic<uint32_t> calls_{0};
    std::mutex mutex_;
    std::vector<zu::com::CZUComPtr<IkxSysEnumStringList>> kept_;
};

// The worker may hand one enumerator to several changes only while the sink holds none of it: an
// enumerator a sink kept names its own device for good.
TEST_F(WorkerTest, AnEnumeratorTheSinkKeepsNamesItsOwnDeviceAfterLaterChanges) {
    KeepingSink keeping;
    ASSERT_EQ(plugPlay_->Advise(&keeping), S_OK);
    insert(0x60);
    insert(0x61);
    insert(0x62);
    keeping.firstCallGate.open();
    ASSERT_TRUE(keeping.waitForCalls(3));
    ASSERT_EQ(plugPlay_->Advise(nullptr), S_OK);
    EXPECT_EQ(keeping.namesAndRelease(),
              (std::vector<std::u16string>{u"00000060;", u"00000061;", u"00000062;"}));
    EXPECT_EQ(keeping.refCount(), 0u);
}

// A Start that fails part-way, with a sink advised, tells the sink nothing: the devices announced
// before the failure are dropped with the rest of its work, and a Start that succeeds tells of
// each present device once. Swept over the runtime allocations a Start makes.
TEST_F(WorkerTest, AFailedStartTellsTheSinkNothing) {
    const uint32_t observersStopped = vornSimObserverCount() - 2;
    ASSERT_EQ(expert_->Stop(), S_OK);
    const std::vector<uint32_t> present = {0x70, 0x71, 0x72};
    Changes expected;
    for (const uint32_t identifier : present) {
        insert(identifier); // not listed: the expert is stopped
        expected.emplace_back(kxSysDeviceInserted, itemName(identifier));
    }
    ASSERT_EQ(plugPlay_->Advise(&sink_), S_OK);

    uint32_t failures = 0;
    for (uint32_t point = 0;; ++point) {
        ASSERT_LT(point, 200u) << "Start never got through";
        vornSimFailAllocations(point, 1);
        const HRESULT started = expert_->Start();
        if (started == S_OK)
            break;
        vornSimFailAllocations(0, 0);
        ++failures;
        EXPECT_EQ(started, E_OUTOFMEMORY) << "allocation " << point;
        zu::com::CZUComPtr<IkxSysEnumStringList> names;
        EXPECT_EQ(expert_->EnumItemNames(names.put()), S_FALSE) << "nothing listed after allocation " << point;
        EXPECT_EQ(vornSimObserverCount(), observersStopped) << "nothing registered after allocation " << point;
    }
    vornSimFailAllocations(0, 0);
    EXPECT_GT(failures, 0u) << "some allocation of Start was failed";

    // The failure still armed when that Start got through may have cost the worker a change; the
    // Start after it runs without one.
    ASSERT_EQ(expert_->Stop(), S_OK);
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // anything told late would be here
    const Changes toldBefore = kindsAndNames(sink_.changes());
    ASSERT_LE(toldBefore.size(), present.size()) << "nothing of the failed Starts was told";
    for (size_t i = 0, j = 0; i < toldBefore.size(); ++i, ++j) {
        while (j < expected.size() && expected[j] != toldBefore[i])
            ++j;
        EXPECT_LT(j, expected.size()) << "told in order, each once: " << i;
    }
    ASSERT_EQ(expert_->Start(), S_OK);
    ASSERT_TRUE(sink_.waitForChanges(toldBefore.size() + present.size()));
    ASSERT_EQ(plugPlay_->Advise(nullptr), S_OK);
    const Changes told = kindsAndNames(sink_.changes());
    EXPECT_EQ(Changes(told.begin() + long(toldBefore.size()), told.end()), expected);
}

} // namespace
} // namespace worker_test
