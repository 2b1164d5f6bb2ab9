// Feeds the lab model from the broker and its changes to the outlets: subscribes on every
// connection, reads the retained set to its end (the first one in parallel, by the message
// pool, applied in the broker's order), then takes each message in that order and tells the
// outlets. The session's handlers call it on the network thread. A connection lost before the
// first retained set is whole discards what came of it; a refused subscription ends the run.
#pragma once

#include "lab/model/LabOutlet.h"
#include "lab/model/LabState.h"
#include "lab/model/MessagePool.h"
#include "lab/model/WarningLimit.h"
#include "lab/session/MqttSession.h"
#include "lab/session/RetainedSetSync.h"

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
    MessageLimits limits;                            // --max-message
};

class LabFeed {
public:
    LabFeed(const LabFeedOptions &options, std::vector<LabOutlet *> outlets, std::ostream &err);

    void attach(MqttSession &session) { session_ = &session; }
    MqttHandlers handlers();

    // Until the first retained set was whole and told, an outlet failed, the feed failed, or the
    // time is up (false).
    bool waitUntilWhole(std::chrono::seconds timeout);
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

    // Each outlet call, with what it throws kept as the run's failure.
    template <class Call> void tellOutlets(Call call);

    const LabFeedOptions options_;
    const std::vector<LabOutlet *> outlets_;
    std::ostream &err_;
    const std::string station_;
    const std::string marker_;
    mutable std::mutex mutex_;
    std::condition_variable whole_;
    LabState lab_;
    const LabState::ChangeSink tellChange_;
    RetainedSetSync sync_;
    WarningLimit warnings_;
    MqttSession *session_ = nullptr;
    std::atomic<bool> complete_{false}; // written on the network thread only
    std::atomic<bool> received_{false}; // a message came under the filters
    std::exception_ptr failure_;
    std::string feedFailure_;
    // Last: its threads end before the members they use.
    MessagePool pool_;
};

} // namespace kxsys::lab
