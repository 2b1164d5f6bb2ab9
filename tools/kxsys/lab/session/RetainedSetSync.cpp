#include "lab/session/RetainedSetSync.h"

namespace kxsys::lab {

void RetainedSetSync::filtersSent(int mid) {
    state_ = State::AwaitFilters;
    filtersMid_ = mid;
    markerMid_ = 0;
}

void RetainedSetSync::markerSent(int mid) {
    if (state_ == State::AwaitFilters)
        state_ = State::AwaitMarker;
    markerMid_ = mid;
}

RetainedSetSync::Step RetainedSetSync::acknowledged(int mid) {
    if (state_ == State::AwaitFilters && mid == filtersMid_)
        return Step::SendMarker;
    if (state_ == State::AwaitMarker && mid == markerMid_) {
        state_ = State::Complete;
        return Step::Complete;
    }
    return Step::Nothing; // an acknowledgement of an earlier connection's request
}

} // namespace kxsys::lab
