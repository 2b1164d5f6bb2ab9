// GetItemProperties of one PCI board, the same device at every size.
// get_item/per_call: with 100,000 devices listed, against its floor: the name read as an
// identifier, found through the lean listing's index (an identifier and a node per device, the
// least a listing holds) under its lock, and the device's bag made and filled by the lean
// translation with a text buffer of its own, as concurrent callers need. FloorCheck.h proves the
// reads and the bag the module's. Goal: at most 1.15.
// get_item/scaling: the same call with 100,000 devices present over the same with 100. Goal: at
// most 1.2, since a look-up must not grow with the inventory.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <mutex>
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

double getItems(IkxSysExpert &expert, const WCHAR *name, bool &complete) {
    return secondsOf([&] {
        for (int i = 0; i < kCallsPerSample; ++i) {
            zu::com::CZUComPtr<IkxSysPropertyBag> bag;
            complete = expert.GetItemProperties(name, bag.receive()) == S_OK && complete;
        }
    });
}

IkxSysPropertyBag *leanItem(LeanListing &listing, const WCHAR *name) {
    std::lock_guard<std::mutex> guard(listing.lock());
    iDeviceNode *node = listing.find(leanIdentifierOf(name));
    if (node == nullptr)
        return nullptr;
    auto bag = zu::com::CZUComPtr<IkxSysPropertyBag4>::attach(zu::propertybag::createBag());
    LeanText text;
    leanFill(*node, name, *bag.get(), text);
    return bag.detach();
}

double getLeanItems(LeanListing &listing, const WCHAR *name, bool &complete) {
    return secondsOf([&] {
        for (int i = 0; i < kCallsPerSample; ++i) {
            auto bag = zu::com::CZUComPtr<IkxSysPropertyBag>::attach(leanItem(listing, name));
            complete = bag && complete;
        }
    });
}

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
            measureSideBySide(kRounds, [&] { return getItems(*expert.get(), name.units, complete); },
                              [&] { return getLeanItems(listing, name.units, complete); });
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
        return getItems(*expert.get(), name.units, complete);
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
