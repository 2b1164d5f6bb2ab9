// Warnings about what the broker holds, bounded: the first few of each station and a few in all
// are printed, the rest only counted, so that a flood of junk topics is a few lines.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>

namespace kxsys::lab {

class WarningLimit {
public:
    static constexpr size_t kPerStation = 3;
    static constexpr size_t kInAll = 20;

    // True when this warning (about station, empty for a topic of none) is to be printed.
    bool admit(const std::string &station);

    // "N more warnings not shown (from M stations)", once for what was held back since the last
    // call; nullopt when nothing was.
    std::optional<std::string> heldBack();

private:
    static constexpr size_t kStationsCounted = 1000;

    std::map<std::string, size_t> perStation_;
    size_t printed_ = 0;
    size_t heldBack_ = 0;
    std::map<std::string, bool> heldBackStations_; // at most kStationsCounted
    bool manyStations_ = false;
};

} // namespace kxsys::lab
