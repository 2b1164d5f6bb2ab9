// 100,000 insertions with a sink advised, from Start to the last delivery at a counting sink,
// against its floor: the same announcements taken by observers that make the reporting rule's
// reads (FloorCheck.h proves them the module's) and list each device as the start floor does,
// each change queued as its kind and identifier under the listing's lock, the event signalled
// only when the queue was empty, and a thread that takes the whole queue at a time and calls the
// sink once per change with one enumerator renamed for each: the least any implementation must do
// to tell a sink of each device on another thread. Goal: at most 1.5 times, and every record
// delivered.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "com/CZUComPtr.h"
#include "expert/ExpertFactory.h"
#include "floor/LeanListing.h"
#include "floor/LeanObservers.h"
#include "floor/OneNameEnumerator.h"
#include "kxsys/kxSysTypes.h"
#include "runtime/iDeviceTree.h"
#include "support/CountingHost.h"
#include "support/GoalReport.h"
#include "support/Require.h"
#include "support/SideBySide.h"
#include "support/SimDevices.h"
#include "tsq/osdep/Event.h"

namespace bench {
namespace {

constexpr double kTarget = 1.5;
constexpr uint32_t kInsertions = 100000;
constexpr int kRounds = 7;
constexpr std::chrono::seconds kDeliveryLimit{120};

double secondsUntil(std::chrono::steady_clock::time_point start, bool all, std::chrono::steady_clock::time_point last) {
    return all ? std::chrono::duration<double>(last - start).count()
               : std::chrono::duration<double>(kDeliveryLimit).count();
}

// The devices are in the tree before the expert starts; its Start has the tree announce each
// of them to the new insertion observer, one insertion after another, while the worker
// delivers. A new expert each sample starts from an empty inventory.
double insertAll(uint32_t &delivered) {
    zu::com::CZUComPtr<IkxSysExpert> expert;
    require(zu::expert::createGatedExpert(expert.put()) == S_OK, "the expert cannot be made");
    zu::com::CZUComPtr<IkxSysExpertPlugPlay> plugPlay;
    require(expert->QueryInterface(IID_IkxSysExpertPlugPlay, plugPlay.putVoid()) == S_OK,
            "the expert has no plug-and-play interface");
    CountingSink sink(kInsertions);
    require(plugPlay->Advise(&sink) == S_OK, "the sink cannot be advised");

    const auto start = std::chrono::steady_clock::now();
    require(expert->Start() == S_OK, "the expert does not start");
    std::chrono::steady_clock::time_point last;
    const bool all = sink.waitForAll(kDeliveryLimit, last);

    plugPlay->Advise(nullptr);
    expert->Stop();
    delivered = sink.delivered();
    return secondsUntil(start, all, last);
}

struct Change {
    ULONG kind;
    uint32_t identifier;
};

// The floor's queue and its delivering thread.
class LeanDelivery {
public:
    LeanDelivery(LeanListing &listing, IkxSysExpertPlugPlaySink &sink) : listing_(listing), sink_(sink) {}
    ~LeanDelivery() { stop(); }

    // Called under the listing's lock.
    void queue(uint32_t identifier) {
        queue_.push_back({kxSysDeviceInserted, identifier});
        if (queue_.size() == 1)
            wake_.set();
    }
    void start() {
        thread_ = std::thread([this] { deliver(); });
    }
    void stop() {
        if (!thread_.joinable())
            return;
        {
            LeanListing::Guard guard(listing_);
            running_ = false;
        }
        wake_.set();
        thread_.join();
    }

private:
    void deliver() {
        OneNameEnumerator names;
        std::vector<Change> taken;
        for (;;) {
            wake_.wait();
            {
                LeanListing::Guard guard(listing_);
                if (!running_)
                    return;
                taken.swap(queue_);
            }
            for (const Change &change : taken) {
                names.rename(change.identifier);
                sink_.OnDeviceChange(nullptr, change.kind, &names);
            }
            taken.clear();
        }
    }

    LeanListing &listing_;
    IkxSysExpertPlugPlaySink &sink_;
    std::vector<Change> queue_;
    bool running_ = true;
    zu::tsq::osdep::Event wake_{false, false};
    std::thread thread_;
};

double insertAllLean(iDeviceTree &tree, uint32_t &delivered) {
    LeanListing listing;
    CountingSink sink(kInsertions);
    LeanDelivery delivery(listing, sink);
    auto queue = [&delivery](uint32_t identifier) { delivery.queue(identifier); };
    LeanObservers<decltype(queue)> observers(listing, queue);
    delivery.start();

    const auto start = std::chrono::steady_clock::now();
    observers.registerWith(tree);
    std::chrono::steady_clock::time_point last;
    const bool all = sink.waitForAll(kDeliveryLimit, last);
    delivery.stop();
    delivered = sink.delivered();
    return secondsUntil(start, all, last);
}

void NotifyInsertions(benchmark::State &state) {
    loadDevices(kInsertions);
    uint32_t delivered = 0;
    insertAll(delivered); // binds the runtime, which the floor then reaches directly
    iDeviceTree *tree = iDeviceTree::getDeviceTree();
    require(tree != nullptr, "no device tree");
    bool complete = true;
    for (auto _ : state) {
        const SideBySide measured = measureSideBySide(
            kRounds,
            [&] {
                const double seconds = insertAll(delivered);
                complete = complete && delivered == kInsertions;
                return seconds;
            },
            [&] {
                const double seconds = insertAllLean(*tree, delivered);
                complete = complete && delivered == kInsertions;
                return seconds;
            });
        reportGoal(state, measured, kTarget, kInsertions, complete);
    }
    // The devices stay: emptying a tree of 100,000 costs the simulated runtime far longer than
    // the measurement, and nothing after this needs the tree.
}

} // namespace

BENCHMARK(NotifyInsertions)->Apply([](benchmark::internal::Benchmark *b) { asGoal(b); })->Name("notify/insertions");

} // namespace bench
