#include "lab/ShowLab.h"

#include "KxsysError.h"
#include "lab/ClientId.h"
#include "lab/LabCollector.h"
#include "lab/LabOutput.h"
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
        // A watch wants every change; a single look only the retained set, which QoS 0 brings fastest.
        const int qos = options_.watch ? 1 : 0;
        sync_.filtersSent(session_->subscribe({statusFilter(options_.root, station_), devicesFilter(options_.root, station_)}, qos));
    }

    void connectionLost(const std::string &reason) {
        std::lock_guard<std::mutex> guard(mutex_);
        err_ << "kxsys: lost the connection to " << session_->brokerText() << " (" << reason << "); reconnecting"
             << std::endl;
    }

    void message(const ReceivedMessage &received) {
        // Reading is the costly part and needs no lock.
        const LabMessage message = readLabMessage(options_.root, received.topic, received.payload, options_.where);
        std::lock_guard<std::mutex> guard(mutex_);
        if (message.kind == LabMessage::Kind::Junk) {
            err_ << "kxsys: warning: " << message.warning << std::endl;
            return;
        }
        print(collector_.take(message));
    }

    void subscribed(int mid) {
        std::lock_guard<std::mutex> guard(mutex_);
        switch (sync_.acknowledged(mid)) {
        case RetainedSetSync::Step::SendMarker: sync_.markerSent(session_->subscribe({marker_}, 0)); break;
        case RetainedSetSync::Step::Complete:
            if (!complete_) {
                complete_ = true;
                if (options_.watch)
                    printWatching();
                completed_.notify_all();
            } else {
                print(collector_.endResync());
            }
            break;
        case RetainedSetSync::Step::Nothing: break;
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
    bool complete_ = false;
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
