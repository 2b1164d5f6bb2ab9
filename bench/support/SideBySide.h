// Measures a subject and its floor in alternating rounds, so that whatever the machine does
// meanwhile falls on both alike. Each round times one sample of each, the order flipping from
// round to round; the ratio is the median of the rounds' ratios. Every timed sample follows an
// untimed one of its own kind, so that it starts from the heap and caches its own work leaves,
// never from what the other side's sample left behind.
#pragma once

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

// Seconds that one call of `work` takes.
template <class Work> double secondsOf(Work &&work) {
    const Clock::time_point start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

inline double median(std::vector<double> values) {
    if (values.empty())
        return 0.0;
    const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    if (values.size() % 2 != 0)
        return *middle;
    return (*middle + *std::max_element(values.begin(), middle)) / 2.0;
}

// The value at fraction q (0 to 1) of sorted values, between neighbours as the rank falls.
inline double quantileOfSorted(const std::vector<double> &sorted, double q) {
    const double rank = q * double(sorted.size() - 1);
    const size_t below = size_t(rank);
    const size_t above = std::min(below + 1, sorted.size() - 1);
    return sorted[below] + (sorted[above] - sorted[below]) * (rank - double(below));
}

// How far the rounds' ratios stray: their interquartile range over their median.
inline double spreadOf(std::vector<double> ratios) {
    if (ratios.empty())
        return 0.0;
    std::sort(ratios.begin(), ratios.end());
    const double middle = quantileOfSorted(ratios, 0.5);
    return middle > 0.0 ? (quantileOfSorted(ratios, 0.75) - quantileOfSorted(ratios, 0.25)) / middle : 0.0;
}

struct SideBySide {
    double subjectSeconds = 0.0; // median sample
    double floorSeconds = 0.0;   // median sample
    double ratio = 0.0;          // median of the per-round ratios
    double spread = 0.0;         // interquartile range of the per-round ratios over their median
};

// Each sampler runs one sample and returns the seconds it measured (usually through secondsOf,
// but a sampler may time only part of its work, leaving out preparation).
template <class SubjectSample, class FloorSample>
SideBySide measureSideBySide(int rounds, SubjectSample &&subject, FloorSample &&floor) {
    subject(); // warm caches, allocators and lazily made state before anything counts
    floor();
    auto settled = [](auto &sample) {
        sample();
        return sample();
    };
    std::vector<double> subjectTimes, floorTimes, ratios;
    for (int round = 0; round < rounds; ++round) {
        double s = 0.0, f = 0.0;
        if (round % 2 == 0) {
            s = settled(subject);
            f = settled(floor);
        } else {
            f = settled(floor);
            s = settled(subject);
        }
        subjectTimes.push_back(s);
        floorTimes.push_back(f);
        ratios.push_back(f > 0.0 ? s / f : 0.0);
    }
    return SideBySide{median(subjectTimes), median(floorTimes), median(ratios), spreadOf(std::move(ratios))};
}

} // namespace bench
