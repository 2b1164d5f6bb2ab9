// ReportAllItems over N devices of the simulated runtime against its floor: the same devices in
// the same order, each read by the lean translation (the module's node reads, in its order, with
// the same answers) into a new bag of the module's with the same setter calls, handed to the same
// collector; no inventory, no lock, no object but the bag. FloorCheck.h proves reads and bags the
// same before anything is timed. That is the least any implementation over this runtime and this
// bag must do for the same report. Goals: at most 1.1 times the floor at 100, 1,000, 10,000 and
// 100,000 devices; t(10,000) / t(1,000) and t(100,000) / t(10,000) each at most 10.5.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "floor/FloorCheck.h"
#include "floor/LeanReport.h"
#include "support/CountingHost.h"
#include "support/GoalReport.h"
#include "support/ListedNodes.h"
#include "support/NodeDirectory.h"
#include "support/SideBySide.h"
#include "support/Samples.h"
#include "support/SimDevices.h"
#include "support/StartedExpert.h"

namespace bench {
namespace {

constexpr double kPerDeviceTarget = 1.1;
constexpr double kScalingTarget = 10.5;
constexpr uint32_t kDevicesPerSample = 5000; // small N repeats the report up to about this many

uint32_t repeatsFor(uint32_t devices) { return std::max<uint32_t>(1, kDevicesPerSample / devices); }

void ReportAllPerDevice(benchmark::State &state) {
    const auto devices = uint32_t(state.range(0));
    loadDevices(devices);
    StartedExpert expert;
    NodeDirectory directory(*iDeviceTree::getDeviceTree());
    const std::vector<ListedNode> listed = listedNodes(*expert.get(), directory);
    require(listed.size() == devices, "not every device is listed");
    requireSameWork(nodesOf(listed));

    const uint32_t repeats = repeatsFor(devices);
    const int rounds = devices >= 100000 ? 11 : devices >= 10000 ? 11 : 21;
    bool complete = true;
    for (auto _ : state) {
        const SideBySide measured = measureSideBySide(
            rounds, [&] { return reportAll(*expert.get(), devices, repeats, complete); },
            [&] { return reportLean(listed, repeats); });
        reportGoal(state, measured, kPerDeviceTarget, double(devices) * repeats, complete);
    }
    state.counters["devices"] = devices;
}

// The two sizes alternate round by round in one tree: growing from 1,000 to 10,000 announces
// 9,000 more devices to the same expert, shrinking announces their removal, both outside the
// timed part, and the untimed report that precedes every timed one (see SideBySide.h) leaves
// each sample in the steady state a host polling a settled lab sees. A sample of the small size
// repeats its report ten times and counts the time of one, so that both sizes' samples last
// alike and a short one is not the more disturbed.
void ReportAllScaling(benchmark::State &state, uint32_t kSmall) {
    const uint32_t kLarge = kSmall * 10;
    loadDevices(kSmall);
    StartedExpert expert;
    bool complete = true;
    uint32_t loaded = kSmall;
    auto sampleAt = [&](uint32_t devices) {
        if (loaded != devices)
            loadDevices(loaded = devices);
        const uint32_t repeats = kLarge / devices;
        return reportAll(*expert.get(), devices, repeats, complete) / repeats;
    };
    for (auto _ : state) {
        const SideBySide measured =
            measureSideBySide(kSmall >= 10000 ? 11 : 9, [&] { return sampleAt(kLarge); }, [&] { return sampleAt(kSmall); });
        reportScalingGoal(state, measured, kScalingTarget, kLarge, kSmall, complete);
    }
}

} // namespace

BENCHMARK(ReportAllPerDevice)->Apply([](benchmark::internal::Benchmark *b) { asGoal(b); })
    ->Name("report_all/per_device")->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK_CAPTURE(ReportAllScaling, 10000_over_1000, 1000u)->Apply([](benchmark::internal::Benchmark *b) { asGoal(b); })
    ->Name("report_all/scaling/10000:1000");
BENCHMARK_CAPTURE(ReportAllScaling, 100000_over_10000, 10000u)->Apply([](benchmark::internal::Benchmark *b) { asGoal(b); })
    ->Name("report_all/scaling/100000:10000");

} // namespace bench
