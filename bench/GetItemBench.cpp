// GetItemProperties of the newest device with 100,000 devices present against the same with 100
// present. Goal: at most 1.2: a look-up must not grow with the inventory.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "com/CZUComPtr.h"
#include "support/GoalReport.h"
#include "support/Require.h"
#include "support/SideBySide.h"
#include "support/SimDevices.h"
#include "support/StartedExpert.h"

namespace bench {
namespace {

constexpr double kTarget = 1.2;
constexpr uint32_t kSmall = 100, kLarge = 100000;
constexpr int kRounds = 15;
constexpr int kCallsPerSample = 20000;

// The name the inventory lists last: the newest device.
std::basic_string<WCHAR> newestItemName(IkxSysExpert &expert) {
    zu::com::CZUComPtr<IkxSysEnumStringList> names;
    require(expert.EnumItemNames(names.receive()) == S_OK, "no devices listed");
    std::basic_string<WCHAR> newest;
    BSTR name = nullptr;
    ULONG fetched = 0;
    while (names->Next(1, &name, &fetched) == S_OK && fetched == 1) {
        newest.clear();
        for (const WCHAR *unit = name; *unit != 0; ++unit)
            newest.push_back(*unit);
        SysFreeString(name);
    }
    return newest;
}

// The two sizes alternate in one tree, as for the report's scaling: the switch is not timed.
void GetItemNewest(benchmark::State &state) {
    loadDevices(kSmall);
    StartedExpert expert;
    bool complete = true;
    auto sampleAt = [&](uint32_t devices) {
        loadDevices(devices);
        const std::basic_string<WCHAR> name = newestItemName(*expert.get());
        return secondsOf([&] {
            for (int i = 0; i < kCallsPerSample; ++i) {
                zu::com::CZUComPtr<IkxSysPropertyBag> bag;
                complete = expert->GetItemProperties(name.c_str(), bag.receive()) == S_OK && complete;
            }
        });
    };
    for (auto _ : state) {
        const SideBySide measured =
            measureSideBySide(kRounds, [&] { return sampleAt(kLarge); }, [&] { return sampleAt(kSmall); });
        reportGoal(state, measured, kTarget, complete);
    }
}

} // namespace

BENCHMARK(GetItemNewest)->Apply([](benchmark::internal::Benchmark *b) { asGoal(b); })->Name("get_item/newest");

} // namespace bench
