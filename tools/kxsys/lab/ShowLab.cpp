#include "lab/ShowLab.h"

#include "KxsysError.h"
#include "lab/ClientId.h"
#include "lab/LabCollector.h"
#include "lab/LabOutput.h"
#include "lab/MessagePool.h"
#include "lab/MqttSession.h"
#include "lab/RetainedSetSync.h"
#include "lab/StationMessages.h"
#include "lab/StopRequest.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace kxsys::lab {
namespace {

constexpr auto kRetainedSetTimeout = std::chrono::seconds(60);

// The view: what the broker's messages say, the retained set's progress on each connection,
// and, for a watch, the changes printed as they come.
class LabView {
public:
    LabView(const LabOptions &options, std::ostream &out, std::ostream &err)
        : options_(options), out_(out), err_(err),
          station_(options.station.empty() ? std::string("+") : options.station),
          marker_(devicesFilter(options.root, station_) + "/end") {}

    void attach(MqttSession &session) { session_ = &session; }

    void connected() {
        std::lock_guard<std::mutex> guard(mutex_);
        if (complete_)
            collector_.beginResync(); // a reconnected watch: what left meanwhile is found at the end
        // QoS 0: the broker writes a subscription's retained messages out at once (at QoS 1 it
        // would hold most of them back for acknowledgements, behind the marker's answer).
        sync_.filtersSent(session_->subscribe(filters(), 0));
    }

    void connectionLost(const std::string &reason) {
        std::lock_guard<std::mutex> guard(mutex_);
        err_ << "kxsys: lost the connection to " << session_->brokerText() << " (" << reason << "); reconnecting"
             << std::endl;
    }

    // On the network thread. The first retained set is read by the pool, in parallel with its
    // delivery; later messages here, in their order.
    void message(const ReceivedMessage &received) {
        if (!complete_) {
            pool_.push(received.topic, received.payload);
            return;
        }
        take(received.topic, received.payload);
    }

    void subscribed(int mid) {
        RetainedSetSync::Step step;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            step = sync_.acknowledged(mid);
            if (step == RetainedSetSync::Step::SendMarker)
                sync_.markerSent(session_->subscribe({marker_}, 0));
        }
        if (step != RetainedSetSync::Step::Complete)
            return;
        // Every message of the set is read before anything that came after it.
        pool_.drain();
        std::lock_guard<std::mutex> guard(mutex_);
        // A watch wants every later change delivered: the same subscriptions at QoS 1.
        if (options_.watch)
            session_->subscribe(filters(), 1, MqttSession::Retained::Without);
        if (!complete_) {
            complete_ = true;
            if (options_.watch)
                printWatching();
            completed_.notify_all();
        } else {
            print(collector_.endResync());
        }
    }

    bool waitForRetainedSet() {
        std::unique_lock<std::mutex> lock(mutex_);
        return completed_.wait_for(lock, kRetainedSetTimeout, [this] { return complete_; });
    }

    void printLab() {
        std::lock_guard<std::mutex> guard(mutex_);
        LabSelection selection{options_.stations, options_.states, options_.where.empty()};
        const std::vector<LabLine> lines = labLines(collector_.stations(), selection);
        if (options_.json)
            writeLabJson(out_, lines);
        else if (options_.csv)
            printLabCsv(out_, lines);
        else
            printLabTable(out_, lines);
        out_.flush();
    }

    void printStopped() {
        std::lock_guard<std::mutex> guard(mutex_);
        const std::string time = timeNow();
        if (options_.json)
            out_ << Json{{"event", "stopped"}, {"time", time}}.dump() << std::endl;
        else
            out_ << time << "  stopped" << std::endl;
    }

private:
    std::vector<std::string> filters() const {
        return {statusFilter(options_.root, station_), devicesFilter(options_.root, station_)};
    }

    void take(std::string_view topic, std::string_view payload) {
        // Reading is the costly part and needs no lock.
        const LabMessage message = readLabMessage(options_.root, topic, payload, options_.where);
        std::lock_guard<std::mutex> guard(mutex_);
        if (message.kind == LabMessage::Kind::Junk) {
            err_ << "kxsys: warning: " << message.warning << std::endl;
            return;
        }
        print(collector_.take(message));
    }

    // Read without the lock, taken under it once.
    void takeBatch(const MessageBatch &batch) {
        std::vector<LabMessage> messages;
        messages.reserve(batch.size());
        for (size_t i = 0; i < batch.size(); ++i)
            messages.push_back(readLabMessage(options_.root, batch.topic(i), batch.payload(i), options_.where));
        std::lock_guard<std::mutex> guard(mutex_);
        for (const LabMessage &message : messages) {
            if (message.kind == LabMessage::Kind::Junk)
                err_ << "kxsys: warning: " << message.warning << std::endl;
            else
                collector_.take(message);
        }
    }

    // Only a watch prints changes, and only those after the first retained set.
    void print(const std::vector<LabChange> &changes) {
        if (!options_.watch || !complete_)
            return;
        const std::string time = timeNow();
        for (const LabChange &change : changes)
            if (admitted(change))
                printLabChange(out_, change, time, options_.json);
    }

    bool admitted(const LabChange &change) const {
        const auto has = [](const std::vector<std::string> &wanted, const std::string &value) {
            return wanted.empty() || std::find(wanted.begin(), wanted.end(), value) != wanted.end();
        };
        if (!has(options_.stations, change.station))
            return false;
        const auto station = collector_.stations().find(change.station);
        const std::string state = station == collector_.stations().end() ? "unknown" : stateText(station->second);
        return has(options_.states, state);
    }

    void printWatching() {
        const std::string time = timeNow();
        if (options_.json)
            out_ << Json{{"event", "watching"}, {"time", time}, {"broker", session_->brokerText()}}.dump() << std::endl;
        else
            out_ << time << "  watching the lab on " << session_->brokerText() << " (Ctrl-C to stop)" << std::endl;
    }

    const LabOptions &options_;
    std::ostream &out_;
    std::ostream &err_;
    const std::string station_;
    const std::string marker_;
    std::mutex mutex_;
    std::condition_variable completed_;
    LabCollector collector_;
    RetainedSetSync sync_;
    MqttSession *session_ = nullptr;
    bool complete_ = false; // written on the network thread only
    // Last: its threads end before the members they use.
    MessagePool pool_{[this](const MessageBatch &batch) {
        try {
            takeBatch(batch);
        } catch (...) {
        }
    }};
};

} // namespace

int showLab(const LabOptions &options, std::ostream &out, std::ostream &err) {
    catchStopRequests();
    LabView view(options, out, err);
    MqttSession session(options.broker, clientId("lab"), std::nullopt,
                        MqttHandlers{[&view] { view.connected(); },
                                     [&view](const std::string &reason) { view.connectionLost(reason); },
                                     [&view](const ReceivedMessage &message) { view.message(message); },
                                     [&view](int mid) { view.subscribed(mid); }, nullptr});
    view.attach(session);
    session.start();
    if (!view.waitForRetainedSet())
        throw SetupError("the broker " + session.brokerText() + " did not deliver its retained messages");
    if (!options.watch) {
        session.disconnect();
        view.printLab();
        return 0;
    }
    while (!stopRequested())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    session.disconnect();
    view.printStopped();
    stopCompleted();
    return 0;
}

} // namespace kxsys::lab
