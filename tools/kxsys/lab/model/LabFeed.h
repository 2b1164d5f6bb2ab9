// Feeds the lab model from the broker and its changes to the outlets: subscribes on every
// Feeds the lab model from the broker and its changes to the outlets: subscribes on every
// connection, takes the retained set until the lab is whole by what the stations published (the
// first set in parallel, by the message pool, applied in the broker's order), then takes each
// message in that order and tells the outlets. The session's handlers call it on the network
// thread; the command's thread waits for the first whole lab and, while it waits for the stop,
// ends a retained set that stays short once the delivery has paused for the wait. A connection
// lost before the first retained set is whole discards what came of it; a refused subscription
// ends the run.
#pragma once

#include "lab/model/LabOutlet.h"
#include "lab/model/LabState.h"
#include "lab/model/MessagePool.h"
#include "lab/model/WarningLimit.h"
#include "lab/session/MqttSession.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace kxsys::lab {

struct LabFeedOptions {
    std::string root;
    std::string station; // this station alone; empty: every station
    bool follow = false; // after the first retained set, every change (at QoS 1), until stopped
    PropertiesText properties = PropertiesText::Keep; // Drop: no outlet reads a device's properties
    // How long a retained set that is not whole yet is waited for after its last message.
    std::chrono::milliseconds wait = std::chrono::seconds(3);
    MessageLimits limits; // --max-message
};

class LabFeed {
public:
    using Clock = std::chrono::steady_clock;

    LabFeed(const LabFeedOptions &options, std::vector<LabOutlet *> outlets, std::ostream &err);

    void attach(MqttSession &session) { session_ = &session; }
    MqttHandlers handlers();

    // On the command's thread: until the first retained set is whole, or stayed short for the
    // wait after its last message, or the cap passed; then tells the outlets whole(lab, true).
    // False when the cap passed first (nothing told), an outlet failed or the feed failed.
    bool runUntilWhole(Clock::duration cap);
    // On the command's thread while it waits for the stop: ends a reconnection's retained set
    // that stayed short for the wait.
    void tick();
    // The stations that were short when the lab was told whole, and whether any status came.
    std::vector<std::string> shortWarnings() const;
    bool anyStatus() const;
    // Why an outlet failed (it threw), if one did: the run ends with it.
    std::exception_ptr outletFailure() const;
    // Why the feed cannot go on (a refused subscription; a connection lost before the first
    // retained set was whole, when not following), or empty.
    std::string failure() const;
    // Nothing at all came under the filters (not even a status).
    bool receivedNothing() const;

    // After the network thread ended: the run stopped.
    void stopped();

private:
    std::vector<std::string> filters() const;
    void connected();
    void connectionLost(const std::string &reason);
    void message(const ReceivedMessage &received);
    void subscribed(int mid);
    void subscriptionRefused(const std::string &filter, const std::string &reason);
    void take(std::string_view topic, std::string_view payload);
    void takeBatch(const MessageBatch &batch, const MessagePool::InOrder &inOrder);
    void apply(LabMessage &&message, const LabState::ChangeSink *tell);
    void warn(const std::string &station, const std::string &warning);
    void printHeldBack();
    void fail(const std::string &why);
    bool quietFor(Clock::duration pause) const;
    void endResyncLocked();

    // Each outlet call, with what it throws kept as the run's failure.
    template <class Call> void tellOutlets(Call call);

    const LabFeedOptions options_;
    const std::vector<LabOutlet *> outlets_;
    std::ostream &err_;
    const std::string station_;
    // Holds the network thread's intake off while the first set's end is taken.
    std::mutex intake_;
    bool complete_ = false; // the first whole lab was told; under intake_ and mutex_
    mutable std::mutex mutex_;
    std::condition_variable wholeSeen_;
    LabState lab_;
    const LabState::ChangeSink tellChange_;
    WarningLimit warnings_;
    MqttSession *session_ = nullptr;
    int filtersMid_ = -1;
    bool subscribed_ = false; // the filters' SUBACK came on this connection
    bool resyncing_ = false;
    std::atomic<Clock::rep> lastMessage_{0};
    std::atomic<bool> received_{false}; // a message came under the filters
    std::vector<std::string> shortWarnings_;
    std::exception_ptr failure_;
    std::string feedFailure_;
    // Last: its threads end before the members they use.
    MessagePool pool_;
};

} // namespace kxsys::lab
