// How a benchmark hands its goal to bench/run: counters in Google Benchmark's output.
//   ratio     the measured ratio (subject over floor, or large over small)
//   value     or, for a goal that is no ratio (bytes and the like), the measured figure
//   target    the most the ratio or value may be; a value without a target is only printed,
//             with the benchmark's label as its unit (on a goal's line the label is a note)
//   spread    how far the ratio could move on another run (see SideBySide.h), for a ratio
//   rounds    how many rounds the ratio is the median of
//   valid     1 when the subject did all its work (every record delivered and the like)
//   subject_s, floor_s  the median samples behind the ratio, for the reader
//   extra_ns  the subject's time beyond its floor per unit of work (device, operation), so that
//             a change in the simulated runtime's speed, which both sides pay, cannot pass for a
//             change in the module's
#pragma once

#include <benchmark/benchmark.h>

#include "support/SideBySide.h"

namespace bench {

// `units` is how many devices or operations one sample handles.
inline void reportGoal(benchmark::State &state, const SideBySide &measured, double target, double units,
                       bool valid = true) {
    state.SetIterationTime(measured.subjectSeconds);
    state.counters["extra_ns"] = (measured.subjectSeconds - measured.floorSeconds) * 1e9 / units;
    state.counters["ratio"] = measured.ratio;
    state.counters["spread"] = measured.spread;
    state.counters["rounds"] = measured.rounds;
    state.counters["target"] = target;
    state.counters["valid"] = valid ? 1.0 : 0.0;
    state.counters["subject_s"] = measured.subjectSeconds;
    state.counters["floor_s"] = measured.floorSeconds;
}

// A goal of a large size's time over a small one's: the extra time is the large size's per unit
// beyond the small size's per unit.
inline void reportScalingGoal(benchmark::State &state, const SideBySide &measured, double target, double largeUnits,
                              double smallUnits, bool valid = true) {
    reportGoal(state, measured, target, largeUnits, valid);
    state.counters["extra_ns"] =
        (measured.subjectSeconds / largeUnits - measured.floorSeconds / smallUnits) * 1e9;
}

inline void reportValueGoal(benchmark::State &state, double value, double target, bool valid = true) {
    state.counters["value"] = value;
    state.counters["target"] = target;
    state.counters["valid"] = valid ? 1.0 : 0.0;
}

inline void reportValue(benchmark::State &state, double value, const char *unit) {
    state.counters["value"] = value;
    state.SetLabel(unit);
}

// Every goal benchmark does its own rounds inside one iteration and reports the subject's
// median sample as that iteration's time.
inline benchmark::internal::Benchmark *asGoal(benchmark::internal::Benchmark *b) {
    return b->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}

} // namespace bench
