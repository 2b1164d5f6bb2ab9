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
#include "lab/WarningLimit.h"
#include "text/JsonText.h"
#include "text/TerminalText.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace kxsys::lab {
namespace {

constexpr auto kRetainedSetTimeout = std::chrono::seconds(60);

// The view: what the broker's messages say, the retained set's progress on each connection,
// and, for a watch, the changes printed as they come. Messages are applied in the order the
// broker delivered them; what a connection lost before its retained set was whole delivered is
// discarded with it.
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
        if (!complete_) {
            // Half a retained set is no lab: a watch starts over on the next connection, the
            // one-shot view gives up.
            pool_.drain();
            std::lock_guard<std::mutex> guard(mutex_);
            collector_ = LabCollector();
            received_ = false;
            if (!options_.watch) {
                fail("lost the connection to " + session_->brokerText() +
                     " before it delivered its retained messages (" + reason + ")");
                return;
            }
        }
        std::lock_guard<std::mutex> guard(mutex_);
        err_ << "kxsys: lost the connection to " << session_->brokerText() << " (" << reason << "); reconnecting"
             << std::endl;
    }

    // On the network thread. The first retained set is read by the pool, in parallel with its
    // delivery and applied in its order; later messages here, in their order. A large message
    // is never copied: it is read here, after the pool has applied what came before it.
    void message(const ReceivedMessage &received) {
        try {
            received_ = true;
            if (!complete_ && received.payload.size() <= MessagePool::kLargestCopied) {
                pool_.push(received.topic, received.payload);
                return;
            }
            if (!complete_)
                pool_.drain(); // what came before it is applied first
            take(received.topic, received.payload);
        } catch (...) {
            noteDropped(); // no memory even to keep the message: it is skipped and said
        }
    }

    void subscriptionRefused(const std::string &filter, const std::string &reason) {
        std::lock_guard<std::mutex> guard(mutex_);
        fail("the broker " + session_->brokerText() + " refused the subscription to " + filter + ": " + reason);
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
        // Every message of the set is applied before anything that came after it.
        pool_.drain();
        std::lock_guard<std::mutex> guard(mutex_);
        printHeldBack();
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

    // The retained set's end, or why it will not come (empty: it came).
    std::string waitForRetainedSet() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!completed_.wait_for(lock, kRetainedSetTimeout, [this] { return complete_ || !failure_.empty(); }))
            return "the broker " + session_->brokerText() + " did not deliver its retained messages";
        return failure_;
    }

    // A failure after the retained set (a refused subscription of a watch), or empty.
    std::string failure() {
        std::lock_guard<std::mutex> guard(mutex_);
        return failure_;
    }

    // Nothing at all under the filters: not even a station's status. Says so, for the view
    // cannot tell an empty lab from one this user may not read.
    bool receivedNothing() {
        std::lock_guard<std::mutex> guard(mutex_);
        return !received_ && collector_.stations().empty();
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
        printHeldBack();
        const std::string time = timeNow();
        if (options_.json)
            out_ << jsonText(Json{{"event", "stopped"}, {"time", time}}) << std::endl;
        else
            out_ << time << "  stopped" << std::endl;
    }

private:
    std::vector<std::string> filters() const {
        return {statusFilter(options_.root, station_), devicesFilter(options_.root, station_)};
    }

    void fail(const std::string &why) {
        if (failure_.empty())
            failure_ = why;
        completed_.notify_all();
    }

    void take(std::string_view topic, std::string_view payload) {
        // Reading is the costly part and needs no lock.
        const LabMessage message = readLabMessage(options_.root, topic, payload, options_.where, options_.limits);
        std::lock_guard<std::mutex> guard(mutex_);
        apply(message);
    }

    // Read without the lock, applied under it once, in the batch's turn.
    void takeBatch(const MessageBatch &batch, const MessagePool::InOrder &inOrder) {
        std::vector<LabMessage> messages;
        try {
            messages.reserve(batch.size());
            for (size_t i = 0; i < batch.size(); ++i)
                messages.push_back(
                    readLabMessage(options_.root, batch.topic(i), batch.payload(i), options_.where, options_.limits));
        } catch (const std::bad_alloc &) {
            messages.clear(); // applied below as far as read; the rest is said
        }
        const size_t unread = batch.size() - messages.size();
        inOrder([&] {
            std::lock_guard<std::mutex> guard(mutex_);
            for (const LabMessage &message : messages)
                apply(message);
            for (size_t i = 0; i < unread; ++i)
                warn(std::string(), "skipping a message: not enough memory to read it");
        });
    }

    void apply(const LabMessage &message) {
        if (message.kind == LabMessage::Kind::Junk)
            warn(message.station, message.warning);
        else
            print(collector_.take(message));
    }

    void warn(const std::string &station, const std::string &warning) {
        if (warnings_.admit(station))
            err_ << "kxsys: warning: " << terminalText(warning, kWarningWidth) << std::endl;
    }

    void noteDropped() {
        std::lock_guard<std::mutex> guard(mutex_);
        warn(std::string(), "skipping a message: not enough memory to keep it");
    }

    void printHeldBack() {
        if (const std::optional<std::string> heldBack = warnings_.heldBack())
            err_ << "kxsys: warning: " << *heldBack << std::endl;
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
            out_ << jsonText(Json{{"event", "watching"}, {"time", time}, {"broker", session_->brokerText()}})
                 << std::endl;
        else
            out_ << time << "  watching the lab on " << session_->brokerText() << " (Ctrl-C to stop)" << std::endl;
    }

    static constexpr size_t kWarningWidth = 300;

    const LabOptions &options_;
    std::ostream &out_;
    std::ostream &err_;
    const std::string station_;
    const std::string marker_;
    std::mutex mutex_;
    std::condition_variable completed_;
    LabCollector collector_;
    RetainedSetSync sync_;
    WarningLimit warnings_;
    MqttSession *session_ = nullptr;
    std::string failure_;
    std::atomic<bool> complete_{false}; // written on the network thread only
    std::atomic<bool> received_{false}; // a message came under the filters
    // Last: its threads end before the members they use.
    MessagePool pool_{[this](const MessageBatch &batch, const MessagePool::InOrder &inOrder) {
        takeBatch(batch, inOrder);
    }};
};

} // namespace

int showLab(const LabOptions &options, std::ostream &out, std::ostream &err) {
    catchStopRequests();
    LabView view(options, out, err);
    MqttHandlers handlers{[&view] { view.connected(); },
                          [&view](const std::string &reason) { view.connectionLost(reason); },
                          [&view](const ReceivedMessage &message) { view.message(message); },
                          [&view](int mid) { view.subscribed(mid); }, nullptr,
                          [&view](const std::string &filter, const std::string &reason) {
                              view.subscriptionRefused(filter, reason);
                          }};
    MqttSession session(options.broker, clientId("lab"), std::nullopt, std::move(handlers));
    if (!session.setupWarning().empty())
        err << "kxsys: warning: " << session.setupWarning() << std::endl;
    view.attach(session);
    session.start();
    if (const std::string failure = view.waitForRetainedSet(); !failure.empty())
        throw SetupError(failure);
    if (!options.watch) {
        session.disconnect();
        view.printLab();
        if (view.receivedNothing())
            err << "kxsys: note: the broker " << session.brokerText() << " holds nothing under "
                << terminalText(options.root) << "/ that this user may read" << std::endl;
        return 0;
    }
    while (!stopRequested() && view.failure().empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    session.disconnect();
    if (const std::string failure = view.failure(); !failure.empty())
        throw SetupError(failure);
    view.printStopped();
    stopCompleted();
    return 0;
}

} // namespace kxsys::lab
