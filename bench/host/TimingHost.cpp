// The timing host of the 32-bit build, which bench/run runs under Wine beside the native
// benchmarks: ReportAllItems and GetItemProperties against the same floors (see
// ReportAllBench.cpp, GetItemBench.cpp), with the same targets, and the bytes the runtime gives a
// listed device and a PCI board's bag. Prints its goals as Google Benchmark's JSON output does,
// so that bench/run reads them as it reads zu_bench's.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "com/CZUComPtr.h"
#include "expert/ExpertFactory.h"
#include "floor/FloorCheck.h"
#include "floor/LeanListing.h"
#include "support/ListedCount.h"
#include "support/ListedNodes.h"
#include "support/NodeDirectory.h"
#include "support/Samples.h"
#include "support/SideBySide.h"
#include "support/SimDevices.h"
#include "support/StartedExpert.h"
#include "vornSim.h"

namespace bench {
namespace {

struct Goal {
    std::string name;
    double measured; // a ratio, or a value for a goal that is no ratio
    bool isRatio;
    double target;
    bool valid;
    double extraNs; // printed beside a ratio
    double spread;  // and how far it could move on another run (see SideBySide.h)
    std::string label;
    int rounds = 0; // how many rounds the ratio is the median of
};

constexpr uint32_t kPciBoardIndex = 96; // present at every size below

Goal ratioGoal(const char *name, const SideBySide &measured, double target, double units, bool valid) {
    return {name, measured.ratio, true, target, valid,
            (measured.subjectSeconds - measured.floorSeconds) * 1e9 / units, measured.spread, "", measured.rounds};
}

void reportAllPerDevice(uint32_t devices, std::vector<Goal> &goals) {
    loadDevices(devices);
    StartedExpert expert;
    NodeDirectory directory(*iDeviceTree::getDeviceTree());
    const std::vector<ListedNode> listed = listedNodes(*expert.get(), directory);
    require(listed.size() == devices, "not every device is listed");
    requireSameWork(nodesOf(listed));
    const uint32_t repeats = devices >= 5000 ? 1 : 5000 / devices;
    bool complete = true;
    const SideBySide measured = measureSideBySide(
        devices >= 100000 ? 11 : devices >= 10000 ? 9 : 15, [&] { return reportAll(*expert.get(), devices, repeats, complete); },
        [&] { return reportLean(listed, repeats); });
    const std::string name = "i686/report_all/per_device/" + std::to_string(devices);
    goals.push_back(ratioGoal(name.c_str(), measured, 1.1, double(devices) * repeats, complete));
}

// The expert's listing is copied into a LeanListing, so the floor too has to find the item by its
// identifier among 100000. Only the one node that is asked for goes through requireSameWork, and
// it must be listed, because find gives null otherwise and the check dereferences it.
void getItemPerCall(std::vector<Goal> &goals) {
    constexpr int kCalls = 5000;
    loadDevices(100000);
    StartedExpert expert;
    NodeDirectory directory(*iDeviceTree::getDeviceTree());
    LeanListing listing;
    for (const ListedNode &device : listedNodes(*expert.get(), directory))
        listing.add(device.identifier, device.node);
    const LeanItemName name(deviceIdentifier(kPciBoardIndex));
    requireSameWork({listing.find(deviceIdentifier(kPciBoardIndex))});
    bool complete = true;
    const SideBySide measured =
        measureSideBySide(9, [&] { return getItems(*expert.get(), name.units, kCalls, complete); },
                          [&] { return getLeanItems(listing, name.units, kCalls, complete); });
    goals.push_back(ratioGoal("i686/get_item/per_call", measured, 1.15, kCalls, complete));
}

void getItemScaling(std::vector<Goal> &goals) {
    constexpr int kCalls = 5000;
    loadDevices(100);
    StartedExpert expert;
    const LeanItemName name(deviceIdentifier(kPciBoardIndex));
    bool complete = true;
    uint32_t loaded = 100;
    auto sampleAt = [&](uint32_t devices) {
        if (loaded != devices)
            loadDevices(loaded = devices);
        return getItems(*expert.get(), name.units, kCalls, complete);
    };
    const SideBySide measured = measureSideBySide(11, [&] { return sampleAt(100000); }, [&] { return sampleAt(100); });
    goals.push_back(ratioGoal("i686/get_item/scaling/100000:100", measured, 1.2, kCalls, complete));
}

// All of the module's memory is the runtime's: the bytes asked of it per listed device.
void memoryPerListedDevice(std::vector<Goal> &goals) {
    constexpr uint32_t kDevices = 100000;
    loadDevices(kDevices);
    zu::com::CZUComPtr<IkxSysExpert> expert;
    require(zu::expert::createGatedExpert(expert.put()) == S_OK, "the expert cannot be made");
    vornSimWaitIdle();
    const uint32_t before = vornSimLiveBytes();
    require(expert->Start() == S_OK, "the expert does not start");
    vornSimWaitIdle();
    const uint32_t after = vornSimLiveBytes();
    const uint32_t listed = listedCount(*expert.get());
    expert->Stop();
    goals.push_back({"i686/memory/per_listed_device", listed != 0 ? double(after - before) / listed : 0.0, false, 32.0,
                     listed == kDevices, 0.0, 0.0, "bytes asked of the runtime"});
}

void memoryPerPciBag(std::vector<Goal> &goals) {
    StartedExpert expert;
    const LeanItemName name(deviceIdentifier(kPciBoardIndex));
    const uint32_t bytesBefore = vornSimLiveBytes(), blocksBefore = vornSimLiveBlocks();
    zu::com::CZUComPtr<IkxSysPropertyBag> bag;
    require(expert->GetItemProperties(name.units, bag.put()) == S_OK, "no bag for the PCI board");
    const uint32_t bytes = vornSimLiveBytes() - bytesBefore, blocks = vornSimLiveBlocks() - blocksBefore;
    goals.push_back({"i686/memory/per_pci_bag", double(bytes), false, 400.0, true, 0.0, 0.0,
                     "bytes in " + std::to_string(blocks) + " runtime blocks"});
    goals.push_back({"i686/memory/blocks_per_pci_bag", double(blocks), false, 2.0, true, 0.0, 0.0, ""});
}

void printJson(const std::vector<Goal> &goals) {
    std::printf("{\"benchmarks\": [\n");
    for (size_t i = 0; i < goals.size(); ++i) {
        const Goal &goal = goals[i];
        std::printf("  {\"name\": \"%s\", \"%s\": %.6g, \"target\": %g, \"valid\": %d", goal.name.c_str(),
                    goal.isRatio ? "ratio" : "value", goal.measured, goal.target, goal.valid ? 1 : 0);
        if (goal.isRatio)
            std::printf(", \"extra_ns\": %.3f, \"spread\": %.6g, \"rounds\": %d", goal.extraNs, goal.spread, goal.rounds);
        if (!goal.label.empty())
            std::printf(", \"label\": \"%s\"", goal.label.c_str());
        std::printf("}%s\n", i + 1 < goals.size() ? "," : "");
    }
    std::printf("]}\n");
}

} // namespace
} // namespace bench

// Nothing is printed to standard output until every goal has been measured, so a run ended early
// by differ leaves no partial JSON there. The exit status 0 says only that the goals were
// measured; a missed target or an invalid goal shows in the output alone.
int main() {
    std::vector<bench::Goal> goals;
    for (uint32_t devices : {100u, 1000u, 10000u, 100000u})
        bench::reportAllPerDevice(devices, goals);
    bench::getItemPerCall(goals);
    bench::getItemScaling(goals);
    bench::memoryPerListedDevice(goals);
    bench::memoryPerPciBag(goals);
    bench::printJson(goals);
    return 0;
}
