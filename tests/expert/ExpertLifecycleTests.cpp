// The expert's life as a host drives it: Stop and Start in every order, a worker whose wait
// fails, a last release with changes still queued, and host code that lets go of the expert while
// the expert is calling it. Afterwards nothing is registered, running or live.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "RecordingSink.h" // the worker tests' gate
#include "ReliabilitySupport.h"
#include "com/CZUComPtr.h"
#include "com/LiveObjects.h"
#include "expert/ExpertFactory.h"
#include "support/LiveCounts.h"
#include "support/TestItemCollector.h"
#include "vornSim.h"
#ifndef _WIN32
#include "winapi_test.h"
#endif

namespace {

using reliability::itemName;
using reliability::ole;
using reliability::reportableDevice;
using worker_test::Gate;
using zu::com::CZUComPtr;

const std::vector<uint32_t> kPresent = {0x101, 0x102, 0x103};
constexpr uint32_t kArriving = 0x201;

std::vector<std::u16string> sortedNames(IkxSysExpert *expert) {
    CZUComPtr<IkxSysEnumStringList> names;
    std::vector<std::u16string> all;
    if (expert->EnumItemNames(names.put()) == S_OK)
        all = reliability::drainNames(names.get());
    std::sort(all.begin(), all.end());
    return all;
}

std::vector<std::u16string> namesOf(std::vector<uint32_t> identifiers) {
    std::vector<std::u16string> names;
    for (uint32_t identifier : identifiers)
        names.push_back(itemName(identifier));
    std::sort(names.begin(), names.end());
    return names;
}

// Bounded waits, so that a fault cannot hang the run.
template <class Condition> bool eventually(Condition condition) {
    for (int i = 0; i < 2000 && !condition(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return condition();
}

class ExpertLifecycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        vornSimReset();
        for (uint32_t identifier : kPresent)
            handles_.push_back(vornSimInsertDevice(reportableDevice(identifier).c_str()));
        vornSimWaitIdle();
        atStart_ = LiveCounts::now();
        ASSERT_EQ(zu::expert::createGatedExpert(expert_.put()), S_OK);
        ASSERT_EQ(expert_->QueryInterface(IID_IkxSysExpertPlugPlay, plugPlay_.putVoid()), S_OK);
    }
    void TearDown() override {
        plugPlay_.reset();
        expert_.reset(); // no Advise(null), no Stop: the release withdraws and unregisters
        vornSimReset();
        vornSimWaitIdle();
        expectAllBack(atStart_);
        EXPECT_EQ(sink_.references(), 0u);
    }

    uint32_t arrive(uint32_t identifier) {
        const uint32_t handle = vornSimInsertDevice(reportableDevice(identifier).c_str());
        vornSimWaitIdle();
        return handle;
    }

    std::vector<uint32_t> handles_;
    reliability::RecordingSink sink_;
    CZUComPtr<IkxSysExpert> expert_;
    CZUComPtr<IkxSysExpertPlugPlay> plugPlay_;
    LiveCounts atStart_;
};

// The tree frees the node of a device that leaves while nobody is told: a stopped expert holds
// none, and answers as an expert with no devices.
TEST_F(ExpertLifecycleTest, StoppedExpertFindsNothingOnceADeviceLeft) {
    ASSERT_EQ(expert_->Start(), S_OK);
    ASSERT_EQ(expert_->Stop(), S_OK);
    ASSERT_EQ(vornSimRemoveDevice(handles_[1]), 0);
    vornSimWaitIdle();

    CZUComPtr<IkxSysEnumStringList> names;
    EXPECT_EQ(expert_->EnumItemNames(names.put()), S_FALSE);
    for (uint32_t identifier : kPresent) {
        CZUComPtr<IkxSysPropertyBag> bag;
        EXPECT_EQ(expert_->GetItemProperties(ole(itemName(identifier)), bag.put()), KXSYS_E_NO_ITEM);
        EXPECT_FALSE(bag);
    }
    reliability::CountingCollector collector;
    EXPECT_EQ(expert_->ReportAllItems(&collector), S_FALSE);
    EXPECT_EQ(collector.received(), 0u);
}

TEST_F(ExpertLifecycleTest, RestartListsEachPresentDeviceOnce) {
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(expert_->Start(), S_OK);
        EXPECT_EQ(sortedNames(expert_.get()), namesOf(kPresent)) << "round " << round;
        reliability::CountingCollector collector;
        EXPECT_EQ(expert_->ReportAllItems(&collector), S_OK);
        EXPECT_EQ(collector.received(), kPresent.size());
        ASSERT_EQ(expert_->Stop(), S_OK);
        EXPECT_EQ(vornSimObserverCount(), atStart_.observers);
    }
}

TEST_F(ExpertLifecycleTest, StartWhileStartedChangesNothing) {
    ASSERT_EQ(expert_->Start(), S_OK);
    EXPECT_EQ(expert_->Start(), S_OK);
    EXPECT_EQ(vornSimObserverCount(), atStart_.observers + 2) << "one pair of observers";
    ASSERT_EQ(plugPlay_->Advise(&sink_), S_OK);
    arrive(kArriving);
    ASSERT_EQ(plugPlay_->Advise(nullptr), S_OK);

    std::vector<uint32_t> all = kPresent;
    all.push_back(kArriving);
    EXPECT_EQ(sortedNames(expert_.get()), namesOf(all)) << "each device listed once";
    ASSERT_EQ(sink_.changes().size(), 1u) << "the arrival told once";
    EXPECT_EQ(sink_.changes()[0].name, itemName(kArriving));
    ASSERT_EQ(expert_->Stop(), S_OK);
    EXPECT_EQ(vornSimObserverCount(), atStart_.observers);
}

// The tree announces the present devices only once, to a new registration: a start that could
// not list one of them would miss it for good, so it fails whole and may be tried again.
TEST_F(ExpertLifecycleTest, StartThatCannotListAPresentDeviceFailsWhole) {
    vornSimFailAllocations(1, 0xFFFFFFFFu); // the registration list is made; nothing after it
    EXPECT_EQ(expert_->Start(), E_OUTOFMEMORY);
    vornSimFailAllocations(0, 0);
    EXPECT_EQ(vornSimObserverCount(), atStart_.observers) << "nothing registered";
    EXPECT_TRUE(sortedNames(expert_.get()).empty()) << "nothing listed";
    arrive(kArriving);
    EXPECT_TRUE(sortedNames(expert_.get()).empty()) << "nothing tracked";

    ASSERT_EQ(expert_->Start(), S_OK);
    std::vector<uint32_t> all = kPresent;
    all.push_back(kArriving);
    EXPECT_EQ(sortedNames(expert_.get()), namesOf(all));
}

#ifndef _WIN32
// The worker whose wait fails has ended however it ended: the next Advise starts one that
// delivers, rather than take the running worker's replacement path.
TEST_F(ExpertLifecycleTest, AfterAFailedWaitTheNextAdviceStartsAWorkerThatDelivers) {
    ASSERT_EQ(expert_->Start(), S_OK);
    reliability::RecordingSink first;
    winapiFailNextWait();
    ASSERT_EQ(plugPlay_->Advise(&first), S_OK);
    ASSERT_TRUE(eventually([&] { return first.references() == 0; })) << "the ended worker let its sink go";

    ASSERT_EQ(plugPlay_->Advise(&sink_), S_OK);
    arrive(kArriving);
    ASSERT_TRUE(eventually([&] { return sink_.changes().size() == 1; }));
    ASSERT_EQ(plugPlay_->Advise(nullptr), S_OK);
    EXPECT_EQ(sink_.changes()[0].name, itemName(kArriving));
    EXPECT_TRUE(first.changes().empty());
}
#endif

// A sink in the manner of a smart pointer: it holds the expert it is handed for the length of the
// call and asks it for an interface, as host wrappers do.
class SmartPointerSink final : public IkxSysExpertPlugPlaySink {
public:
    Gate firstCallHeld;
    Gate release;
    std::atomic<bool> hostReleaseReturned{false};
    std::atomic<uint32_t> calls{0};
    std::atomic<uint32_t> callsAfterRelease{0};
    std::atomic<uint32_t> refusedQueries{0};
    std::atomic<ULONG> references{0};

    HRESULT STDMETHODCALLTYPE OnDeviceChange(IkxSysExpert *expert, ULONG, IkxSysEnumStringList *) override {
        if (hostReleaseReturned.load())
            ++callsAfterRelease;
        if (calls++ == 0) {
            firstCallHeld.open();
            release.waitOpen(); // the host lets go meanwhile
        }
        CZUComPtr<IkxSysExpert> held(expert);
        CZUComPtr<IkxSysExpertPlugPlay> plugPlay;
        if (held->QueryInterface(IID_IkxSysExpertPlugPlay, plugPlay.putVoid()) != S_OK)
            ++refusedQueries;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void **out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
};

// The host lets go with many changes queued and no Advise(null): its release returns at once, the
// call in progress completes with the expert whole (the worker holds it for the call, and the
// sink's own references start no second destruction), the expert ends on the worker after it,
// the queued changes are dropped, and no further call starts.
TEST_F(ExpertLifecycleTest, LastReleaseWithChangesQueuedDropsThemAndLetsTheCallInProgressFinish) {
    SmartPointerSink sink;
    ASSERT_EQ(expert_->Start(), S_OK);
    ASSERT_EQ(plugPlay_->Advise(&sink), S_OK);
    arrive(0x300);
    ASSERT_TRUE(sink.firstCallHeld.waitOpen());
    for (uint32_t i = 1; i <= 200; ++i)
        handles_.push_back(vornSimInsertDevice(reportableDevice(0x300 + i).c_str()));
    vornSimWaitIdle();

    std::thread host([&] {
        plugPlay_.reset();
        expert_.reset();
        sink.hostReleaseReturned = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // lets the release begin
    sink.release.open();
    host.join();

    EXPECT_TRUE(eventually([&] { return vornSimObserverCount() == atStart_.observers; })) << "the expert ended";
    EXPECT_TRUE(eventually([&] { return sink.references.load() == 0; }));
    EXPECT_EQ(sink.calls.load(), 1u) << "nothing queued is delivered once the host let go";
    EXPECT_EQ(sink.callsAfterRelease.load(), 0u);
    EXPECT_EQ(sink.refusedQueries.load(), 0u) << "the expert was whole during the call";
}

// Holds the host's only reference to the expert and drops it in its first AddItem.
class ReleasingCollector final : public TestItemCollector {
public:
    CZUComPtr<IkxSysExpert> expert;
    uint32_t received = 0;
    bool complete = true;

    HRESULT STDMETHODCALLTYPE AddItem(IkxSysPropertyBag *bag) override {
        ++received;
        complete = complete && bag->HasTag(kTagItemName) == S_OK && bag->HasTag(kTagSerialNumber) == S_OK;
        expert.reset();
        return S_OK;
    }
};

TEST_F(ExpertLifecycleTest, CollectorLettingGoDuringTheReportDoesNotFreeTheExpertUnderIt) {
    ASSERT_EQ(expert_->Start(), S_OK);
    ReleasingCollector collector;
    IkxSysExpert *expert = expert_.get();
    collector.expert = std::move(expert_);
    plugPlay_.reset();

    EXPECT_EQ(expert->ReportAllItems(&collector), S_OK);
    EXPECT_EQ(collector.received, kPresent.size()) << "the report goes on to its end";
    EXPECT_TRUE(collector.complete);
    EXPECT_EQ(vornSimObserverCount(), atStart_.observers) << "the expert went once the report returned";
    EXPECT_EQ(zu::com::liveObjectCount(), atStart_.objects);
}

} // namespace
