// An expert whose host lets go while it is still started and advised.
#include <thread>

#include "WorkerFixture.h"

namespace worker_test {
namespace {

TEST_F(WorkerTest, ReleasingAStartedAdvisedExpertWithdrawsAndUnregistersFirst) {
    const uint32_t observersBefore = vornSimObserverCount();
    ASSERT_EQ(plugPlay_->Advise(&sink_), S_OK);
    const uint32_t device = insert(0x90);
    ASSERT_TRUE(sink_.waitForChanges(1));

    plugPlay_.reset();
    expert_.reset(); // the last reference, with no Advise(null) and no Stop

    EXPECT_EQ(sink_.refCount(), 0u);
    EXPECT_EQ(vornSimObserverCount(), observersBefore - 2);
    // Runtime threads announce into an expert that is gone: nothing may reach it.
    insert(0x91);
    remove(device);
    EXPECT_EQ(sink_.changes().size(), 1u);
}

// The host's last release while the worker is in a call returns at once: the worker's reference
// keeps the expert whole for the rest of the call, in which the sink still uses it; the expert
// ends on the worker after the call, and what was still queued is not told.
TEST_F(WorkerTest, ReleasingWhileTheWorkerIsInACallbackLeavesTheExpertWholeForTheCall) {
    Gate hostReleased;
    std::atomic<HRESULT> usedAfterRelease{E_UNEXPECTED};
    sink_.onChange = [&](IkxSysExpert *expert, const Change &) {
        hostReleased.waitOpen();
        BSTR name = nullptr;
        usedAfterRelease = expert->GetShortName(&name);
        SysFreeString(name);
    };
    const uint32_t observersBefore = vornSimObserverCount();
    ASSERT_EQ(plugPlay_->Advise(&sink_), S_OK);
    insert(0xA0);
    ASSERT_TRUE(sink_.waitForChanges(1));
    insert(0xA1); // still queued when the host lets go: dropped, since nobody listens any more

    plugPlay_.reset();
    expert_.reset(); // returns while the call is held
    hostReleased.open();

    EXPECT_TRUE(sink_.waitUntilReleased());
    EXPECT_TRUE(eventually([&] { return vornSimObserverCount() == observersBefore - 2; })) << "the expert ended";
    EXPECT_EQ(usedAfterRelease.load(), S_OK);
    EXPECT_EQ(sink_.changes().size(), 1u);
}

TEST_F(WorkerTest, ReleasingAfterWithdrawalFromTheCallbackEndsTheFinishedWorker) {
    Gate withdrawn;
    sink_.onChange = [&](IkxSysExpert *expert, const Change &) {
        {
            zu::com::CZUComPtr<IkxSysExpertPlugPlay> plugPlay;
            if (expert->QueryInterface(IID_IkxSysExpertPlugPlay, plugPlay.receiveAsVoid()) == S_OK)
                plugPlay->Advise(nullptr);
        } // let go before the host may release, so that the host's release is the last one
        withdrawn.open();
    };
    ASSERT_EQ(plugPlay_->Advise(&sink_), S_OK);
    insert(0xB0);
    ASSERT_TRUE(withdrawn.waitOpen());

    // No Advise follows: the destruction itself waits for and destroys the finished worker.
    plugPlay_.reset();
    expert_.reset();
    EXPECT_EQ(sink_.refCount(), 0u);
    EXPECT_EQ(sink_.changes().size(), 1u);
}

TEST_F(WorkerTest, LastReferenceDroppedByTheSinkDuringItsCallback) {
    // The sink holds the expert across its call while the host lets go: the expert is destroyed
    // on the worker thread, which must then leave without touching it.
    Gate hostReleased;
    Gate holding;
    sink_.onChange = [&](IkxSysExpert *expert, const Change &) {
        zu::com::CZUComPtr<IkxSysExpert> held(expert);
        holding.open();
        hostReleased.waitOpen();
    };
    const uint32_t observersBefore = vornSimObserverCount();
    ASSERT_EQ(plugPlay_->Advise(&sink_), S_OK);
    insert(0xC0);
    insert(0xC1); // still queued when the expert goes
    ASSERT_TRUE(holding.waitOpen());
    plugPlay_.reset();
    expert_.reset();
    hostReleased.open();

    EXPECT_TRUE(sink_.waitUntilReleased());
    for (int i = 0; i < 2000 && vornSimObserverCount() != observersBefore - 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(vornSimObserverCount(), observersBefore - 2) << "the observers were unregistered";
    insert(0xC2);
    EXPECT_EQ(sink_.changes().size(), 1u);
}

} // namespace
} // namespace worker_test
