// GetItemProperties of one PCI board, the same device at every size.
// get_item/per_call: with 100,000 devices listed, against its floor (leanItem in Samples.h: the
// name read as an identifier, found through an index of identifiers and nodes, the least a
// listing holds, and the bag filled by the lean translation). FloorCheck.h proves the reads and
// the bag the module's. Goal: at most 1.15.
// get_item/scaling: the same call with 100,000 devices present over the same with 100. Goal: at
// most 1.2, since a look-up must not grow with the inventory.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "com/CZUComPtr.h"
#include "floor/FloorCheck.h"
#include "floor/LeanListing.h"
#include "propertybag/CkxDynamicPropertyBag.h"
#include "support/GoalReport.h"
#include "support/ListedNodes.h"
#include "support/NodeDirectory.h"
#include "support/Require.h"
#include "support/SideBySide.h"
#include "support/Samples.h"
#include "support/SimDevices.h"
#include "support/StartedExpert.h"

namespace bench {
namespace {

constexpr double kPerCallTarget = 1.15;
constexpr double kScalingTarget = 1.2;
constexpr uint32_t kSmall = 100, kLarge = 100000;
constexpr uint32_t kPciBoardIndex = 96; // present at both sizes
constexpr int kRounds = 15;
constexpr int kCallsPerSample = 20000;

void GetItemPerCall(benchmark::State &state) {
    loadDevices(kLarge);
    StartedExpert expert;
    NodeDirectory directory(*iDeviceTree::getDeviceTree());
    LeanListing listing;
    for (const ListedNode &device : listedNodes(*expert.get(), directory))
        listing.add(device.identifier, device.node);
    require(listing.size() == kLarge, "not every device is listed");
    const LeanItemName name(deviceIdentifier(kPciBoardIndex));
    requireSameWork({listing.find(deviceIdentifier(kPciBoardIndex))});
    bool complete = true;
    for (auto _ : state) {
        const SideBySide measured =
            measureSideBySide(kRounds, [&] { return getItems(*expert.get(), name.units, kCallsPerSample, complete); },
                              [&] { return getLeanItems(listing, name.units, kCallsPerSample, complete); });
        reportGoal(state, measured, kPerCallTarget, kCallsPerSample, complete);
    }
}

// The two sizes alternate in one tree; the switch falls in the untimed sample before each timed
// one (see SideBySide.h).
void GetItemScaling(benchmark::State &state) {
    loadDevices(kSmall);
    StartedExpert expert;
    const LeanItemName name(deviceIdentifier(kPciBoardIndex));
    bool complete = true;
    uint32_t loaded = kSmall;
    auto sampleAt = [&](uint32_t devices) {
        if (loaded != devices)
            loadDevices(loaded = devices);
        return getItems(*expert.get(), name.units, kCallsPerSample, complete);
    };
    for (auto _ : state) {
        const SideBySide measured =
            measureSideBySide(kRounds, [&] { return sampleAt(kLarge); }, [&] { return sampleAt(kSmall); });
        reportGoal(state, measured, kScalingTarget, kCallsPerSample, complete);
    }
}

} // namespace

BENCHMARK(GetItemPerCall)->Apply([](benchmark::internal::Benchmark *b) { asGoal(b); })->Name("get_item/per_call");
BENCHMARK(GetItemScaling)->Apply([](benchmark::internal::Benchmark *b) { asGoal(b); })->Name("get_item/scaling/100000:100");

} // namespace bench
