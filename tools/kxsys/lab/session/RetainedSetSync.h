// Tells when the broker has delivered every retained message of a subscription, from the
// broker's own order rather than a wait: a broker writes a subscription's retained messages out
// while it handles the SUBSCRIBE (at QoS 0 no acknowledgement holds them back), and handles the
// packets of a connection in order. So a second SUBSCRIBE (a marker, of a topic nobody writes),
// sent once the first is acknowledged, is acknowledged after every one of those messages.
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
