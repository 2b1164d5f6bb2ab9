// Hosts written the way careful C++ hosts are, that hold the expert in unusual places: a sink
// that owns the expert, a withdrawal beside a Start on another thread, objects kept after the
// expert, a thread_local owner, a last Release racing the worker. Each loads the module by name,
// as a host does, against the simulated runtime.
#define KXSYS_DEFINE_GUIDS // this host holds the identifiers
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "HostModule.h"
#include "vornSim.h"

namespace host_test {
namespace {

class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        vornSimReset();
        vornSimWaitIdle();
        blocksAtStart_ = vornSimLiveBlocks();
        ASSERT_TRUE(module_.loaded());
    }

    void TearDown() override {
        vornSimReset();
        vornSimWaitIdle();
        EXPECT_TRUE(eventually([] { return vornSimLiveThreadControllers() == 0; })) << "every worker is gone";
        EXPECT_EQ(vornSimObserverCount(), 0u) << "nothing is registered";
        EXPECT_EQ(vornSimLiveBlocks(), blocksAtStart_) << "every block of runtime memory went back";
    }

    HostPtr<IkxSysExpert> startedExpert() {
        HostPtr<IkxSysExpert> expert = module_.createExpert();
        EXPECT_TRUE(expert);
        if (expert) {
            EXPECT_EQ(expert->Start(), S_OK);
        }
        return expert;
    }

    static HostPtr<IkxSysExpertPlugPlay> plugPlayOf(const HostPtr<IkxSysExpert> &expert) {
        HostPtr<IkxSysExpertPlugPlay> plugPlay;
        EXPECT_EQ(expert->QueryInterface(IID_IkxSysExpertPlugPlay, plugPlay.putVoid()), S_OK);
        return plugPlay;
    }

    static void insert(uint32_t identifier) {
        EXPECT_NE(vornSimInsertDevice(reportableDevice(identifier).c_str()), 0u);
        vornSimWaitIdle();
    }

    LoadedModule module_;

private:
    uint32_t blocksAtStart_ = 0;
};

// The host's sink owns the expert through its own pointers and frees itself at its last Release,
// so releasing the sink releases the expert.
class OwningSink final : public IkxSysExpertPlugPlaySink {
public:
    OwningSink(const HostPtr<IkxSysExpert> &expert, std::atomic<int> &alive)
        : expert(expert), alive_(alive) {
        EXPECT_EQ(expert->QueryInterface(IID_IkxSysExpertPlugPlay, plugPlay.putVoid()), S_OK);
        ++alive_;
    }
    ~OwningSink() { --alive_; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void **out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE OnDeviceChange(IkxSysExpert *, ULONG, IkxSysEnumStringList *) override {
        ++calls;
        return S_OK;
    }

    HostPtr<IkxSysExpert> expert;
    HostPtr<IkxSysExpertPlugPlay> plugPlay;
    std::atomic<uint32_t> calls{0};

private:
    std::atomic<ULONG> references_{1}; // the host's, from new
    std::atomic<int> &alive_;
};

// The host lets go of everything but the sink the module holds, then calls Advise through the
// sink's own member: releasing the old sink inside Advise releases the expert's last reference.
TEST_F(HostTest, AdviseThroughTheSinkThatOwnsTheExpertOutlivesTheSinksRelease) {
    constexpr uint32_t kRounds = 5; // a use after free need not fault the first time
    for (uint32_t round = 0; round < 2 * kRounds; ++round) {
        const bool replace = round % 2 == 1;
        SCOPED_TRACE(replace ? "Advise(another sink)" : "Advise(null)");
        std::atomic<int> alive{0};
        CountingSink replacement;
        IkxSysExpertPlugPlay *through = nullptr;
        {
            HostPtr<IkxSysExpert> expert = startedExpert();
            ASSERT_TRUE(expert);
            auto *sink = new OwningSink(expert, alive);
            through = sink->plugPlay.get();
            ASSERT_EQ(through->Advise(sink), S_OK);
            insert(0x4000 + round);
            EXPECT_TRUE(eventually([&] { return sink->calls.load() == 1; }));
            sink->Release(); // the module's reference is the sink's last, the sink's the expert's
        }
        EXPECT_EQ(through->Advise(replace ? &replacement : nullptr), S_OK);
        EXPECT_EQ(alive.load(), 0) << "the sink went with the module's reference";
        EXPECT_EQ(vornSimObserverCount(), 0u) << "the expert ended as Advise returned";
        EXPECT_EQ(replacement.refCount(), 0u) << "the ended expert let the new sink go";
        EXPECT_EQ(replacement.calls(), 0u);
    }
}

// A sink that records every change it is told of, and can be held inside its first call.
class RecordingSink final : public CountingSink {
public:
    HRESULT STDMETHODCALLTYPE OnDeviceChange(IkxSysExpert *, ULONG kind, IkxSysEnumStringList *names) override {
        BSTR name = nullptr;
        ULONG fetched = 0;
        if (kind == kxSysDeviceInserted && names->Next(1, &name, &fetched) == S_OK && fetched == 1) {
            std::lock_guard<std::mutex> guard(mutex_);
            named_.push_back(std::u16string(name, name + SysStringLen(name)));
        }
        SysFreeString(name);
        if (++calls_ == 1)
            while (!released_.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return S_OK;
    }
    void releaseFirstCall() { released_.store(true); }
    std::vector<std::u16string> named() {
        std::lock_guard<std::mutex> guard(mutex_);
        return named_;
    }

private:
    std::mutex mutex_;
    std::vector<std::u16string> named_;
    std::atomic<bool> released_{false};
};

std::u16string itemName(uint32_t identifier) {
    char text[9];
    std::snprintf(text, sizeof text, "%.8x", identifier);
    return std::u16string(text, text + 8);
}

// While the sink is held in a call, changes queue; the host stops, then withdraws on one thread
// while another starts the expert again over many present devices. Advise(null) returns only
// after the sink heard every change queued before it, whatever Start holds back meanwhile.
TEST_F(HostTest, WithdrawalBesideAConcurrentStartDeliversWhatWasQueuedBeforeIt) {
    constexpr uint32_t kPresent = 1500;
    constexpr uint32_t kQueued = 40;
    constexpr int kRounds = 8;
    for (uint32_t i = 0; i < kPresent; ++i)
        ASSERT_NE(vornSimInsertDevice(reportableDevice(0x100000 + i).c_str()), 0u);
    vornSimWaitIdle();
    int incomplete = 0;
    for (int round = 0; round < kRounds; ++round) {
        HostPtr<IkxSysExpert> expert = startedExpert();
        ASSERT_TRUE(expert);
        HostPtr<IkxSysExpertPlugPlay> plugPlay = plugPlayOf(expert);
        RecordingSink sink;
        ASSERT_EQ(plugPlay->Advise(&sink), S_OK);
        const uint32_t base = 0x200000 + uint32_t(round) * 0x1000;
        std::vector<std::u16string> queued;
        for (uint32_t i = 0; i <= kQueued; ++i) { // the first one holds the sink in its call
            insert(base + i);
            queued.push_back(itemName(base + i));
        }
        EXPECT_EQ(expert->Stop(), S_OK);

        std::atomic<bool> go{false};
        std::thread starter([&] {
            while (!go.load()) {
            }
            EXPECT_EQ(expert->Start(), S_OK);
        });
        std::vector<std::u16string> heardOnReturn;
        std::thread withdrawer([&] {
            while (!go.load()) {
            }
            EXPECT_EQ(plugPlay->Advise(nullptr), S_OK);
            heardOnReturn = sink.named();
        });
        go.store(true);
        // The worker takes the waiting records at some point of the Start's hold, or before it.
        std::this_thread::sleep_for(std::chrono::milliseconds(2 * round));
        sink.releaseFirstCall();
        starter.join();
        withdrawer.join();

        // What Start published before the withdrawal may follow; what came before must all be there.
        const bool complete = heardOnReturn.size() >= queued.size() &&
                              std::equal(queued.begin(), queued.end(), heardOnReturn.begin());
        if (!complete)
            ++incomplete;
        EXPECT_TRUE(complete) << "round " << round << ": " << heardOnReturn.size() << " of " << queued.size()
                              << " heard when Advise(null) returned";
        EXPECT_EQ(sink.refCount(), 0u);
        EXPECT_EQ(expert->Stop(), S_OK);
        plugPlay.reset();
        EXPECT_EQ(expert.reset(), 0u);
    }
    EXPECT_EQ(incomplete, 0);
}

// A host keeps an enumerator and a bag after it let the expert go: the module answers S_FALSE to
// DllCanUnloadNow until the last of them is released, and then unloads as any module.
TEST_F(HostTest, KeptEnumeratorsAndBagsKeepTheModuleFromUnloadingUntilReleased) {
    using CanUnloadNowFn = HRESULT STDAPICALLTYPE();
    auto *canUnloadNow = reinterpret_cast<CanUnloadNowFn *>(
        reinterpret_cast<void *>(GetProcAddress(module_.handle(), ZUVORNSYS_CAN_UNLOAD_NAME)));
    ASSERT_NE(canUnloadNow, nullptr);
    EXPECT_EQ(canUnloadNow(), S_OK) << "no object yet";

    insert(0x5001);
    HostPtr<IkxSysEnumStringList> names, clone;
    HostPtr<IkxSysPropertyBag> bag;
    {
        HostPtr<IkxSysExpert> expert = startedExpert();
        ASSERT_TRUE(expert);
        ASSERT_EQ(expert->EnumItemNames(names.put()), S_OK);
        ASSERT_EQ(names->Clone(clone.put()), S_OK);
        const OLECHAR item[] = {'0', '0', '0', '0', '5', '0', '0', '1', 0};
        ASSERT_EQ(expert->GetItemProperties(item, bag.put()), S_OK);
        EXPECT_EQ(canUnloadNow(), S_FALSE) << "the expert lives";
        EXPECT_EQ(expert->Stop(), S_OK);
        EXPECT_EQ(expert.reset(), 0u);
    }
    struct Kept {
        const char *what;
        std::function<ULONG()> release;
    };
    const std::vector<Kept> kept = {{"clone", [&] { return clone.reset(); }},
                                    {"names", [&] { return names.reset(); }},
                                    {"bag", [&] { return bag.reset(); }}};
    for (const Kept &object : kept) {
        EXPECT_EQ(canUnloadNow(), S_FALSE) << object.what << " lives";
        EXPECT_EQ(object.release(), 0u);
    }
    EXPECT_EQ(canUnloadNow(), S_OK);

    const void *code = reinterpret_cast<const void *>(canUnloadNow);
    module_.unload();
    EXPECT_FALSE(loadedAt(code)) << "nothing of the module's own holds it";
}

// The last reference lives in a thread_local and goes as its thread ends, after the host
// withdrew its sink and stopped the expert on that thread: the release happens, and waits for
// nothing that needs the ending thread gone.
// At namespace scope, so that each thread that touches it builds it and registers its destructor
// (a function's thread_local is built only on a thread that passes its declaration).
thread_local HostPtr<IkxSysExpert> owner;

TEST_F(HostTest, LastReferenceInAThreadLocalGoesAtThreadExitAfterWithdrawal) {
    CountingSink sink;
    EXPECT_TRUE(runOnHostThread([&] {
        owner = startedExpert();
        HostPtr<IkxSysExpertPlugPlay> plugPlay = plugPlayOf(owner);
        EXPECT_EQ(plugPlay->Advise(&sink), S_OK);
        insert(0x6001);
        EXPECT_TRUE(eventually([&] { return sink.calls() == 1; }));
        EXPECT_EQ(plugPlay->Advise(nullptr), S_OK);
        EXPECT_EQ(owner->Stop(), S_OK);
    }));
    EXPECT_EQ(sink.refCount(), 0u);
    EXPECT_EQ(vornSimObserverCount(), 0u) << "the expert ended with the thread";
}

// The same owner with the sink still advised: the final release at the thread's end waits for the
// worker's body, not for its thread's end (which on Windows waits for the ending thread); the
// worker is collected by the next host call.
TEST_F(HostTest, LastReferenceInAThreadLocalGoesAtThreadExitWithTheSinkStillAdvised) {
    CountingSink sink;
    EXPECT_TRUE(runOnHostThread([&] {
        owner = startedExpert();
        HostPtr<IkxSysExpertPlugPlay> plugPlay = plugPlayOf(owner);
        EXPECT_EQ(plugPlay->Advise(&sink), S_OK);
        insert(0x6002);
        EXPECT_TRUE(eventually([&] { return sink.calls() == 1; }));
    }));
    EXPECT_EQ(sink.refCount(), 0u) << "the final release let the sink go";
    EXPECT_EQ(vornSimObserverCount(), 0u) << "and unregistered the observers";
    module_.createExpert().reset(); // collects a worker whose thread ended after the release
}

// A last Release that answers 0 ends every sink call; one that answers more (the worker took its
// reference for a call) may be followed by that one call, and the expert then ends on the worker.
TEST_F(HostTest, NoSinkCallFollowsALastReleaseAnsweringZeroAndAtMostOneFollowsAnother) {
    constexpr int kRounds = 200;
    for (uint32_t i = 0; i < 8; ++i)
        ASSERT_NE(vornSimInsertDevice(reportableDevice(0x7000 + i).c_str()), 0u);
    vornSimWaitIdle();
    int answeredMore = 0;
    for (int round = 0; round < kRounds; ++round) {
        CountingSink sink;
        HostPtr<IkxSysExpert> expert = module_.createExpert();
        ASSERT_TRUE(expert);
        {
            HostPtr<IkxSysExpertPlugPlay> plugPlay = plugPlayOf(expert);
            ASSERT_EQ(plugPlay->Advise(&sink), S_OK);
        }
        ASSERT_EQ(expert->Start(), S_OK); // eight insertions queued for the worker
        const ULONG answered = expert.reset();
        const uint32_t callsOnReturn = sink.calls();
        ASSERT_TRUE(sink.refCount() == 0 || answered != 0) << "a Release answering 0 let the sink go";
        ASSERT_TRUE(eventually([&] { return sink.refCount() == 0; }));
        const uint32_t after = sink.calls() - callsOnReturn;
        if (answered != 0)
            ++answeredMore;
        EXPECT_LE(after, answered == 0 ? 0u : 1u) << "round " << round << ", Release answered " << answered;
    }
    RecordProperty("releasesAnsweringMore", answeredMore);
    module_.createExpert().reset(); // collects a worker whose expert ended on it

}

} // namespace
} // namespace host_test
