// Start with 100,000 devices present, from its call to its return (the tree announces every
// present device before registration returns), against a floor whose observers take the same
// announcements into a std::unordered_map from identifier to node under a std::mutex. Goal: at
// most 2 times, and every device listed. The floor reads one attribute of each node, the
// reporting rule several: the simulated nodes' layout shows in the ratio.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "com/CZUComPtr.h"
#include "expert/ExpertFactory.h"
#include "kxsys/kxSysInterfaces.h"
#include "runtime/iDeviceTree.h"
#include "support/GoalReport.h"
#include "support/ListedCount.h"
#include "support/MapObserver.h"
#include "support/Require.h"
#include "support/SideBySide.h"
#include "support/SimDevices.h"

namespace bench {
namespace {

constexpr double kTarget = 2.0;
constexpr uint32_t kDevices = 100000;
constexpr int kRounds = 9;

// A new expert each sample starts from an empty inventory; making it and stopping it are not
// timed.
double startExpert(bool &complete) {
    zu::com::CZUComPtr<IkxSysExpert> expert;
    require(zu::expert::createGatedExpert(expert.receive()) == S_OK, "the expert cannot be made");
    HRESULT started = E_FAIL;
    const double seconds = secondsOf([&] { started = expert->Start(); });
    complete = complete && started == S_OK && listedCount(*expert.get()) == kDevices;
    expert->Stop();
    return seconds;
}

double startFloor(iDeviceTree &tree, bool &complete) {
    MapObserver floor;
    const double seconds = secondsOf([&] { floor.registerWith(tree); });
    complete = complete && floor.size() == kDevices;
    return seconds;
}

void StartPresent(benchmark::State &state) {
    loadDevices(kDevices);
    bool complete = true;
    startExpert(complete); // binds the runtime, which the floor then reaches directly
    iDeviceTree *tree = iDeviceTree::getDeviceTree();
    require(tree != nullptr, "no device tree");
    for (auto _ : state) {
        const SideBySide measured = measureSideBySide(
            kRounds, [&] { return startExpert(complete); }, [&] { return startFloor(*tree, complete); });
        reportGoal(state, measured, kTarget, complete);
    }
}

} // namespace

BENCHMARK(StartPresent)->Apply([](benchmark::internal::Benchmark *b) { asGoal(b); })->Name("start/present");

} // namespace bench
