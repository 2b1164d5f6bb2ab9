// Start with 100,000 devices present, from its call to its return (the tree announces every
// present device before registration returns), against its floor: observers that take the same
// announcements, make the reporting rule's reads (FloorCheck.h proves them the module's) and the
// identifier's, and list each device as an identifier and a node in one growing array with an
// index beside it, under one lock: the least any implementation must do to list the same devices
// and find them later. Goal: at most 1.3 times, and every device listed.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "com/CZUComPtr.h"
#include "expert/ExpertFactory.h"
#include "floor/FloorCheck.h"
#include "floor/LeanListing.h"
#include "floor/LeanObservers.h"
#include "kxsys/kxSysInterfaces.h"
#include "runtime/iDeviceTree.h"
#include "support/GoalReport.h"
#include "support/CountingHost.h"
#include "support/ListedNodes.h"
#include "support/NodeDirectory.h"
#include "support/Require.h"
#include "support/SideBySide.h"
#include "support/SimDevices.h"
#include "support/StartedExpert.h"

namespace bench {
namespace {

constexpr double kTarget = 1.3;
constexpr uint32_t kDevices = 100000;
constexpr int kRounds = 9;

// How many devices a report of the expert hands over. Each bag goes before the next is made, so
// the check leaves the allocator as it found it; listing every name would leave two freed blocks
// per device, which the allocator sorts at the next large request, inside the next timed Start.
uint32_t reportedCount(IkxSysExpert &expert) {
    CountingCollector collector;
    expert.ReportAllItems(&collector);
    return collector.count;
}

// A new expert each sample starts from an empty inventory; making it, checking what it lists and
// stopping it are not timed.
double startExpert(bool &complete) {
    zu::com::CZUComPtr<IkxSysExpert> expert;
    require(zu::expert::createGatedExpert(expert.put()) == S_OK, "the expert cannot be made");
    HRESULT started = E_FAIL;
    const double seconds = secondsOf([&] { started = expert->Start(); });
    complete = complete && started == S_OK && reportedCount(*expert.get()) == kDevices;
    expert->Stop();
    return seconds;
}

double startFloor(iDeviceTree &tree, bool &complete) {
    LeanListing listing;
    LeanObservers<> observers(listing);
    const double seconds = secondsOf([&] { observers.registerWith(tree); });
    complete = complete && listing.size() == kDevices;
    return seconds;
}

void StartPresent(benchmark::State &state) {
    loadDevices(kDevices);
    bool complete = true;
    startExpert(complete); // binds the runtime, which the floor then reaches directly
    iDeviceTree *tree = iDeviceTree::getDeviceTree();
    require(tree != nullptr, "no device tree");
    {
        StartedExpert expert;
        NodeDirectory directory(*tree);
        requireSameWork(nodesOf(listedNodes(*expert.get(), directory)));
    }
    for (auto _ : state) {
        const SideBySide measured = measureSideBySide(
            kRounds, [&] { return startExpert(complete); }, [&] { return startFloor(*tree, complete); });
        reportGoal(state, measured, kTarget, kDevices, complete);
    }
}

} // namespace

BENCHMARK(StartPresent)->Apply([](benchmark::internal::Benchmark *b) { asGoal(b); })->Name("start/present");

} // namespace bench
