// Tells when the broker has delivered every retained message of a subscription, from the
// broker's own order rather than a wait: the retained messages of a SUBSCRIBE are queued while
// the broker handles it, so once the acknowledgement of a second SUBSCRIBE, sent after the first
// was acknowledged, has come back, everything the first one brought has come before it.
#pragma once

namespace kxsys::lab {

class RetainedSetSync {
public:
    enum class Step { Nothing, SendMarker, Complete };

    // A new connection: the filters' SUBSCRIBE went out with this message id.
    void filtersSent(int mid);
    // The marker's SUBSCRIBE went out with this message id.
    void markerSent(int mid);
    // A SUBACK came: answers what the caller must do next.
    Step acknowledged(int mid);

    bool complete() const { return state_ == State::Complete; }

private:
    enum class State { Idle, AwaitFilters, AwaitMarker, Complete };
    State state_ = State::Idle;
    int filtersMid_ = 0;
    int markerMid_ = 0;
};

} // namespace kxsys::lab
