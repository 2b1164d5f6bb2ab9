// An expert whose host lets go while it is still started and advised.
#include <atomic>
#include <thread>

#include "WorkerFixture.h"

namespace worker_test {
namespace {

TEST_F(WorkerTest, ReleasingAStartedAdvisedExpertWithdrawsAndUnregistersFirst) {
    const uint32_t observersBefore = vornSimObserverCount();
    ASSERT_EQ(plugPlay_->Advise(&sink_), S_OK);
    const uint32_t device = insert(0x90);
    ASSERT_TRUE(sink_.waitForChanges(1));
    // The call is over once the worker let go of its own reference to the sink; the worker then
    // holds none to the expert either.
    ASSERT_TRUE(eventually([&] { return sink_.refCount() == 1; }));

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
    insert(0xA2);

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
            if (expert->QueryInterface(IID_IkxSysExpertPlugPlay, plugPlay.putVoid()) == S_OK)
                plugPlay->Advise(nullptr);
        } // let go before the host may release, so that the host's release is the last one
        withdrawn.open();
    };
    const uint32_t controllersBefore = vornSimLiveThreadControllers();
    ASSERT_EQ(plugPlay_->Advise(&sink_), S_OK);
    insert(0xB0);
    ASSERT_TRUE(withdrawn.waitOpen());
    // The worker lets go of the sink after it let go of the expert: the host's release is the last.
    ASSERT_TRUE(sink_.waitUntilReleased());

    // No Advise follows: the destruction itself waits for and destroys the finished worker.
    plugPlay_.reset();
    expert_.reset();
    EXPECT_EQ(vornSimLiveThreadControllers(), controllersBefore);
    EXPECT_EQ(sink_.changes().size(), 1u);
}

TEST_F(WorkerTest, LastReferenceDroppedByTheSinkDuringItsCallback) {
    // The sink holds the expert across its call while the host lets go: the expert ends on the
    // worker thread, which must then leave without touching it, and whose controller (the
    // simulated runtime's destroy waits for the body) is destroyed by the next host call.
    Gate hostReleased;
    Gate holding;
    sink_.onChange = [&](IkxSysExpert *expert, const Change &) {
        zu::com::CZUComPtr<IkxSysExpert> held(expert);
        holding.open();
        hostReleased.waitOpen();
    };
    const uint32_t observersBefore = vornSimObserverCount();
    const uint32_t controllersBefore = vornSimLiveThreadControllers();
    ASSERT_EQ(plugPlay_->Advise(&sink_), S_OK);
    insert(0xC0);
    insert(0xC1); // still queued when the expert goes
    ASSERT_TRUE(holding.waitOpen());
    plugPlay_.reset();
    expert_.reset();
    hostReleased.open();

    EXPECT_TRUE(sink_.waitUntilReleased());
    EXPECT_TRUE(eventually([&] { return vornSimObserverCount() == observersBefore - 2; }))
        << "the observers were unregistered";
    insert(0xC2);
    EXPECT_EQ(sink_.changes().size(), 1u);
    EXPECT_EQ(vornSimLiveThreadControllers(), controllersBefore + 1) << "left for a host thread";

    zu::com::CZUComPtr<IkxSysExpert> next;
    ASSERT_EQ(zu::expert::createGatedExpert(next.put()), S_OK);
    EXPECT_EQ(vornSimLiveThreadControllers(), controllersBefore) << "destroyed by the next host call";
}

// The host lets go of every reference while the sink is in its call; the sink takes a reference
// and drops it, and only then uses the expert it was handed, which the worker still holds.
TEST_F(WorkerTest, SinkDroppingItsOwnReferenceStillUsesTheExpertItWasHanded) {
    Gate inCall;
    Gate hostReleased;
    std::atomic<HRESULT> used{E_UNEXPECTED};
    sink_.onChange = [&](IkxSysExpert *expert, const Change &) {
        expert->AddRef();
        inCall.open();
        hostReleased.waitOpen();
        expert->Release();
        BSTR name = nullptr;
        GUID id{};
        used = SUCCEEDED(expert->GetShortName(&name)) && SUCCEEDED(expert->GetExpertID(&id)) ? S_OK : E_FAIL;
        SysFreeString(name);
    };
    const uint32_t objectsBefore = zu::com::liveObjectCount();
    ASSERT_EQ(plugPlay_->Advise(&sink_), S_OK);
    insert(0xD0);
    ASSERT_TRUE(inCall.waitOpen());
    plugPlay_.reset();
    expert_.reset();
    hostReleased.open();

    EXPECT_TRUE(sink_.waitUntilReleased());
    EXPECT_TRUE(eventually([&] { return zu::com::liveObjectCount() == objectsBefore - 1; })) << "ended once";
    EXPECT_EQ(used.load(), S_OK);
}

// While the host's last release is under way, the sink takes a reference and keeps it past its
// call: the expert stays whole until that reference goes, and then ends once, on the host thread
// that drops it, waiting for the worker there.
TEST_F(WorkerTest, AReferenceTheSinkTakesAsTheHostLetsGoKeepsTheExpert) {
    Gate inCall;
    Gate hostReleased;
    zu::com::CZUComPtr<IkxSysExpert> kept;
    sink_.onChange = [&](IkxSysExpert *expert, const Change &) {
        inCall.open();
        hostReleased.waitOpen();
        kept = zu::com::CZUComPtr<IkxSysExpert>(expert);
    };
    const uint32_t observersBefore = vornSimObserverCount();
    const uint32_t controllersBefore = vornSimLiveThreadControllers();
    ASSERT_EQ(plugPlay_->Advise(&sink_), S_OK);
    insert(0xE0);
    ASSERT_TRUE(inCall.waitOpen());
    std::thread host([&] {
        plugPlay_.reset();
        expert_.reset();
    });
    host.join();
    hostReleased.open();
    ASSERT_TRUE(eventually([&] { return sink_.refCount() == 1; })) << "the call is over; the sink is still advised";

    BSTR name = nullptr;
    EXPECT_EQ(kept->GetShortName(&name), S_OK);
    SysFreeString(name);
    zu::com::CZUComPtr<IkxSysEnumStringList> names;
    EXPECT_EQ(kept->EnumItemNames(names.put()), S_OK);
    names.reset();
    EXPECT_EQ(vornSimObserverCount(), observersBefore);

    kept.reset(); // the last reference, on this thread
    EXPECT_EQ(vornSimObserverCount(), observersBefore - 2);
    EXPECT_EQ(sink_.refCount(), 0u);
    EXPECT_EQ(vornSimLiveThreadControllers(), controllersBefore) << "the worker was waited for here";
}

// AddRef/Release pairs in the sink's call race with the host's last release: the count never
// reaches 0 inside the call, and the expert ends exactly once.
TEST_F(WorkerTest, ReferencePairsInTheCallWhileTheHostLetsGoEndTheExpertOnce) {
    Gate inCall;
    std::atomic<uint32_t> zeroes{0};
    sink_.onChange = [&](IkxSysExpert *expert, const Change &) {
        inCall.open();
        for (int i = 0; i < 20000; ++i) {
            expert->AddRef();
            if (expert->Release() == 0)
                ++zeroes;
        }
    };
    const uint32_t objectsBefore = zu::com::liveObjectCount();
    ASSERT_EQ(plugPlay_->Advise(&sink_), S_OK);
    insert(0xF0);
    ASSERT_TRUE(inCall.waitOpen());
    plugPlay_.reset();
    expert_.reset();

    EXPECT_TRUE(sink_.waitUntilReleased());
    EXPECT_TRUE(eventually([&] { return zu::com::liveObjectCount() == objectsBefore - 1; }));
    EXPECT_EQ(zeroes.load(), 0u);
}

} // namespace
} // namespace worker_test
