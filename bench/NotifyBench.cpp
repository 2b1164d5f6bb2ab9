// 100,000 insertions with a sink advised, from the first insertion to the last delivery at a
// counting sink, against a bare hand-off of the same records between two threads through a
// queue guarded by the same lock and event. Goal: at most 2 times, and every record delivered.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "com/CZUComPtr.h"
#include "devices/ItemName.h"
#include "expert/ExpertFactory.h"
#include "kxsys/kxSysTypes.h"
#include "support/CountingHost.h"
#include "support/GoalReport.h"
#include "support/Require.h"
#include "support/HandOffQueue.h"
#include "support/SideBySide.h"
#include "support/SimDevices.h"
#include "support/StartedExpert.h"

namespace bench {
namespace {

constexpr double kTarget = 2.0;
constexpr uint32_t kInsertions = 100000;
constexpr int kRounds = 7;
constexpr std::chrono::seconds kDeliveryLimit{120};

// The devices are in the tree before the expert starts; its Start has the tree announce each
// of them to the new insertion observer, one insertion after another, while the worker
// delivers. A new expert each sample starts from an empty inventory.
double insertAll(uint32_t &delivered) {
    zu::com::CZUComPtr<IkxSysExpert> expert;
    require(zu::expert::createGatedExpert(expert.receive()) == S_OK, "the expert cannot be made");
    zu::com::CZUComPtr<IkxSysExpertPlugPlay> plugPlay;
    require(expert->QueryInterface(IID_IkxSysExpertPlugPlay, plugPlay.receiveAsVoid()) == S_OK,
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
    return all ? std::chrono::duration<double>(last - start).count()
               : std::chrono::duration<double>(kDeliveryLimit).count();
}

std::vector<zu::expert::ChangeRecord> insertionRecords() {
    std::vector<zu::expert::ChangeRecord> records;
    records.reserve(kInsertions);
    for (uint32_t index = 0; index < kInsertions; ++index)
        records.push_back({kxSysDeviceInserted, zu::devices::makeItemName(deviceIdentifier(index))});
    return records;
}

void NotifyInsertions(benchmark::State &state) {
    loadDevices(kInsertions);
    const std::vector<zu::expert::ChangeRecord> records = insertionRecords();
    bool complete = true;
    for (auto _ : state) {
        const SideBySide measured = measureSideBySide(
            kRounds,
            [&] {
                uint32_t delivered = 0;
                const double seconds = insertAll(delivered);
                complete = complete && delivered == kInsertions;
                return seconds;
            },
            [&] {
                uint32_t received = 0;
                const double seconds = handOff(records, received);
                complete = complete && received == kInsertions;
                return seconds;
            });
        reportGoal(state, measured, kTarget, complete);
    }
    // The devices stay: emptying a tree of 100,000 costs the simulated runtime far longer than
    // the measurement, and nothing after this needs the tree.
}

} // namespace

BENCHMARK(NotifyInsertions)->Apply([](benchmark::internal::Benchmark *b) { asGoal(b); })->Name("notify/insertions");

} // namespace bench
