// Measures a subject and its floor side by side, so that whatever the machine does meanwhile falls
// on both alike, and says how far the figure could move on another run.
//
// A round times four samples in the order subject, floor, floor, subject (ABBA): a load that
// rises or falls through the round falls on both sides alike. Its ratio is the subject's two
// samples over the floor's two. Every timed sample follows an untimed one of its own kind, so
// that it starts from the heap and caches its own work leaves, never from what the other side's
// sample left behind (the second floor sample follows the first). The first round only warms
// caches, allocators and lazily made state and is not counted.
//
// The ratio is the median of the counted rounds' ratios. Its spread is how far that median could
// move on another run: the interquartile range of the medians of resamples of the rounds, drawn
// in runs of consecutive rounds (a moving-block bootstrap of the median), over the median. Rounds
// go on after the least number the caller asks for until the spread is at most kSettledSpread,
// or the goal's time budget is spent, or the rounds reach kMostRoundsPerLeast times the least.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <utility>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

// The spread at which a goal has rounds enough, and how many rounds it may take at most.
constexpr double kSettledSpread = 0.01;
constexpr int kMostRoundsPerLeast = 8;
constexpr double kDefaultGoalSeconds = 6.0;
constexpr int kResamples = 400;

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

// How far the median of `ratios` could move on another run: the interquartile range of the
// medians of kResamples resamples, over the median. A resample is as many ratios, taken as runs
// of about the square root of their number of consecutive rounds, each run starting at a round
// drawn with replacement (a moving-block bootstrap): a load that comes and goes during the goal
// makes neighbouring rounds alike, and drawing them together keeps that in the spread, where
// drawing single rounds would hide it. The draws are the same every time, so that the same rounds
// give the same spread.
inline double spreadOfMedian(const std::vector<double> &ratios) {
    const double middle = median(ratios);
    if (ratios.size() < 2 || middle <= 0.0)
        return 1.0; // nothing says how far it could move: as wide as the figure itself
    const size_t count = ratios.size();
    const size_t block = std::max<size_t>(1, size_t(std::sqrt(double(count)) + 0.5));
    std::mt19937 random(1);
    std::uniform_int_distribution<size_t> pickStart(0, count - block);
    std::vector<double> medians(kResamples), resample;
    resample.reserve(count + block);
    for (double &resampledMedian : medians) {
        resample.clear();
        while (resample.size() < count) {
            const size_t start = pickStart(random);
            resample.insert(resample.end(), ratios.begin() + std::ptrdiff_t(start),
                            ratios.begin() + std::ptrdiff_t(start + block));
        }
        resample.resize(count);
        resampledMedian = median(resample);
    }
    std::sort(medians.begin(), medians.end());
    return (quantileOfSorted(medians, 0.75) - quantileOfSorted(medians, 0.25)) / middle;
}

// Seconds a goal may take for its rounds beyond the least number: $ZU_BENCH_GOAL_SECONDS, else
// kDefaultGoalSeconds.
inline double goalBudgetSeconds() {
    const char *given = std::getenv("ZU_BENCH_GOAL_SECONDS");
    const double seconds = given != nullptr ? std::strtod(given, nullptr) : 0.0;
    return seconds > 0.0 ? seconds : kDefaultGoalSeconds;
}

struct SideBySide {
    double subjectSeconds = 0.0; // median of the rounds' mean subject samples
    double floorSeconds = 0.0;   // median of the rounds' mean floor samples
    double ratio = 0.0;          // median of the rounds' ratios
    double spread = 0.0;         // bootstrap interquartile range of that median, over it
    int rounds = 0;              // counted rounds
};

// Each sampler runs one sample and returns the seconds it measured (usually through secondsOf,
// but a sampler may time only part of its work, leaving out preparation).
template <class SubjectSample, class FloorSample>
SideBySide measureSideBySide(int leastRounds, SubjectSample &&subject, FloorSample &&floor) {
    auto settled = [](auto &sample) {
        sample();
        return sample();
    };
    auto round = [&](double &subjectMean, double &floorMean) {
        const double s1 = settled(subject);
        const double f1 = settled(floor);
        const double f2 = floor();
        const double s2 = settled(subject);
        subjectMean = (s1 + s2) / 2.0;
        floorMean = (f1 + f2) / 2.0;
        return floorMean > 0.0 ? subjectMean / floorMean : 0.0;
    };
    double subjectMean = 0.0, floorMean = 0.0;
    round(subjectMean, floorMean); // warm-up, not counted

    const Clock::time_point start = Clock::now();
    const double budget = goalBudgetSeconds();
    const int mostRounds = std::max(leastRounds, 1) * kMostRoundsPerLeast;
    std::vector<double> subjectTimes, floorTimes, ratios;
    double spread = 1.0;
    while (int(ratios.size()) < mostRounds) {
        ratios.push_back(round(subjectMean, floorMean));
        subjectTimes.push_back(subjectMean);
        floorTimes.push_back(floorMean);
        if (int(ratios.size()) < leastRounds)
            continue;
        spread = spreadOfMedian(ratios);
        if (spread <= kSettledSpread || std::chrono::duration<double>(Clock::now() - start).count() >= budget)
            break;
    }
    return SideBySide{median(subjectTimes), median(floorTimes), median(ratios), spread, int(ratios.size())};
}

} // namespace bench
