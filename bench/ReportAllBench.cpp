// ReportAllItems over N devices of the simulated runtime against its floor: the same bags, filled
// by the bag setters with the same values and handed to the same collector, without the expert
// and the inventory. The subject's time includes the simulated runtime answering every attribute
// the module reads, which the floor never asks: how the simulated nodes lay out their answers
// shows in the ratio. Goals: per device at most 1.25 times the floor at 100 and 1,000 devices, 1.3
// at 10,000 and 1.35 at 100,000; t(10,000) / t(1,000) and t(100,000) / t(10,000) each at most
// 10.5.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "com/CZUComPtr.h"
#include "propertybag/CkxDynamicPropertyBag.h"
#include "support/BagContents.h"
#include "support/CountingHost.h"
#include "support/GoalReport.h"
#include "support/SideBySide.h"
#include "support/SimDevices.h"
#include "support/StartedExpert.h"

namespace bench {
namespace {

constexpr double kScalingTarget = 10.5;
constexpr uint32_t kDevicesPerSample = 20000; // small N repeats the report up to about this many

// Keeps what each reported bag holds, for the floor to write again.
class CapturingCollector final : public IkxSysItemCollector {
public:
    std::vector<BagContents> bags;

    HRESULT STDMETHODCALLTYPE AddItem(IkxSysPropertyBag *bag) override {
        bags.push_back(readContents(*bag));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCount(ULONG *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetItem(ULONG, IkxSysPropertyBag **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void **out) override {
        if (out != nullptr)
            *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
};

// The larger the tree, the more of each report goes to memory the caches no longer hold.
double perDeviceTarget(uint32_t devices) {
    if (devices <= 1000)
        return 1.25;
    return devices <= 10000 ? 1.3 : 1.35;
}

uint32_t repeatsFor(uint32_t devices) { return std::max<uint32_t>(1, kDevicesPerSample / devices); }

// Seconds of `repeats` reports; false in `complete` when one reported fewer than `devices`.
double reportAll(IkxSysExpert &expert, uint32_t devices, uint32_t repeats, bool &complete) {
    CountingCollector collector;
    const double seconds = secondsOf([&] {
        for (uint32_t r = 0; r < repeats; ++r)
            expert.ReportAllItems(&collector);
    });
    complete = complete && collector.count == devices * repeats;
    return seconds;
}

double fillDirectly(const std::vector<BagContents> &bags, uint32_t repeats) {
    CountingCollector collector;
    return secondsOf([&] {
        for (uint32_t r = 0; r < repeats; ++r) {
            for (const BagContents &contents : bags) {
                auto bag = zu::com::CZUComPtr<IkxSysPropertyBag4>::attach(zu::propertybag::createBag());
                writeContents(*bag.get(), contents);
                collector.AddItem(bag.get());
            }
        }
    });
}

void ReportAllPerDevice(benchmark::State &state) {
    const auto devices = uint32_t(state.range(0));
    loadDevices(devices);
    StartedExpert expert;
    CapturingCollector captured;
    expert->ReportAllItems(&captured);
    require(captured.bags.size() == devices, "not every device was reported");

    const uint32_t repeats = repeatsFor(devices);
    const int rounds = devices >= 100000 ? 9 : devices >= 10000 ? 15 : 21;
    bool complete = true;
    for (auto _ : state) {
        const SideBySide measured = measureSideBySide(
            rounds, [&] { return reportAll(*expert.get(), devices, repeats, complete); },
            [&] { return fillDirectly(captured.bags, repeats); });
        reportGoal(state, measured, perDeviceTarget(devices), complete);
    }
    state.counters["devices"] = devices;
}

// The two sizes alternate round by round in one tree: growing from 1,000 to 10,000 announces
// 9,000 more devices to the same expert, shrinking announces their removal, both outside the
// timed part. The order within a round flips, so half the samples would follow a change of the
// tree and half not; a report before the timed one leaves every sample in the same steady state,
// the one a host polling a settled lab sees.
void ReportAllScaling(benchmark::State &state, uint32_t kSmall) {
    const uint32_t kLarge = kSmall * 10;
    loadDevices(kSmall);
    StartedExpert expert;
    bool complete = true;
    auto sampleAt = [&](uint32_t devices) {
        loadDevices(devices);
        reportAll(*expert.get(), devices, 1, complete);
        return reportAll(*expert.get(), devices, 1, complete);
    };
    for (auto _ : state) {
        const SideBySide measured =
            measureSideBySide(kSmall >= 10000 ? 7 : 9, [&] { return sampleAt(kLarge); }, [&] { return sampleAt(kSmall); });
        reportGoal(state, measured, kScalingTarget, complete);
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
