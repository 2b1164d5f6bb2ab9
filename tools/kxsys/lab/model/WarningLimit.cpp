/*
 * Decides warning by warning whether to print it or only count it, and turns the held-back count
 * into one summary line on request, which starts that count afresh.
 */
#include "lab/model/WarningLimit.h"

namespace kxsys::lab {

bool WarningLimit::admit(const std::string &station) {
    // Only admitted warnings spend the budget: after 3 from each of six stations and 2 from a
    // seventh, 20 are printed and the next is held back whatever its station.
    if (printed_ < kInAll) {
        const auto found = perStation_.find(station);
        const size_t seen = found == perStation_.end() ? 0 : found->second;
        if (seen < kPerStation && (found != perStation_.end() || perStation_.size() < kStationsCounted)) {
            perStation_[station] = seen + 1;
            ++printed_;
            return true;
        }
    }
    ++heldBack_;
    // At 1000 names a new one only sets manyStations_, and the summary then says "more than 1000".
    if (heldBackStations_.size() < kStationsCounted)
        heldBackStations_[station] = true;
    else if (heldBackStations_.count(station) == 0)
        manyStations_ = true;
    return false;
}

std::optional<std::string> WarningLimit::heldBack() {
    if (heldBack_ == 0)
        return std::nullopt;
    const size_t stations = heldBackStations_.size();
    std::string text = std::to_string(heldBack_) + (heldBack_ == 1 ? " more message" : " more messages") +
                       " skipped, not shown one by one (under " + (manyStations_ ? "more than " : "") +
                       std::to_string(stations) + (stations == 1 ? " station name" : " station names") + ")";
    // Only the held-back tally restarts: printed_ and perStation_ stay, so a spent budget stays
    // spent.
    heldBack_ = 0;
    heldBackStations_.clear();
    manyStations_ = false;
    return text;
}

} // namespace kxsys::lab
