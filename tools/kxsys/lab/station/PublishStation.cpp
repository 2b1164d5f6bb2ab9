#include "lab/station/PublishStation.h"

#include "host/ExpertSession.h"
#include "host/AdvisedSink.h"
#include "host/StopRequest.h"
#include "lab/codec/LabTopics.h"
#include "lab/session/ClientId.h"
#include "lab/session/MqttSession.h"
#include "lab/codec/LabMessage.h"
#include "lab/codec/StationName.h"
#include "lab/station/StationPublisher.h"
#include "report/DeviceReading.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>

namespace kxsys::lab {
namespace {

constexpr auto kOfflineDeliveryTimeout = std::chrono::seconds(5);
// How long the first connection waits for the station's retained status after the broker took
// the subscription: a broker may send retained messages after its SUBACK.
constexpr auto kStatusGrace = std::chrono::milliseconds(300);
constexpr auto kStatusCheckCap = std::chrono::seconds(10);

// A change the sink was told of, with the time it was told.
struct SinkChange {
    bool arrival;
    std::string item;
    std::optional<DeviceRecord> device;
    std::string time;
};

std::string devicesText(size_t count) { return std::to_string(count) + (count == 1 ? " device" : " devices"); }

PublisherIdentity thisRun(const std::string &hostName) {
    PublisherIdentity run;
    run.instance = newIdentifier();
    run.started = timeNow();
    run.host = hostName;
    return run;
}

// The station: the publisher's state, the connection and the order in which messages leave,
// all behind one lock, whichever thread (the sink's, the network's) brings the news.
class Station {
public:
    Station(const PublishOptions &options, ExpertIdentity expert, std::ostream &err)
        : options_(options), err_(err),
          publisher_(options.root, options.station, std::move(expert), thisRun(hostStationName())),
          ownFilters_{statusFilter(options.root, options.station), sessionFilter(options.root, options.station),
                      devicesFilter(options.root, options.station)} {}

    void attach(MqttSession &session) { session_ = &session; }

    // Until the devices present at the start are known, the sink's news waits.
    void begin(const std::vector<DeviceRecord> &present, const std::string &since) {
        std::lock_guard<std::mutex> guard(mutex_);
        publisher_.setPresent(present, since);
        std::set<std::string> initial;
        for (const DeviceRecord &device : present)
            initial.insert(device.item);
        ready_ = true;
        for (SinkChange &change : early_)
            if (!(change.arrival && initial.count(change.item) != 0))
                applyLocked(change);
        early_.clear();
    }

    void sinkChange(SinkChange change) {
        std::lock_guard<std::mutex> guard(mutex_);
        if (!ready_) {
            early_.push_back(std::move(change));
            return;
        }
        applyLocked(change);
    }

    // The station's own topics are read for as long as it is connected.
    void connected() {
        std::lock_guard<std::mutex> guard(mutex_);
        subscribed_ = false;
        ownMid_ = session_->subscribe(ownFilters_, 0);
        if (!checked_)
            return; // the first connection publishes once the status found is known
        send(publisher_.connected(timeNow(), newIdentifier()));
        err_ << "kxsys: reconnected to " << session_->brokerText() << "; publishing " << options_.station << "'s "
             << devicesText(publisher_.presentCount()) << " again" << std::endl;
    }

    // On the command's thread, after the first connection: the station's status as the broker
    // holds it decides whether this run may publish; a refusal is one line.
    std::optional<std::string> checkAndPublish() {
        std::unique_lock<std::mutex> lock(mutex_);
        const auto deadline = std::chrono::steady_clock::now() + kStatusCheckCap;
        const auto known = [this] {
            return foundStatus_ || (subscribed_ && std::chrono::steady_clock::now() - subscribedAt_ >= kStatusGrace);
        };
        // The grace ends without a message to wake the wait: it is looked at again and again.
        while (!known() && std::chrono::steady_clock::now() < deadline)
            checkDone_.wait_for(lock, std::chrono::milliseconds(20));
        if (std::optional<std::string> refusal = publisher_.refusalFor(foundStatus_, options_.replace))
            return refusal;
        checked_ = true;
        if (session_->isConnected()) {
            send(publisher_.connected(timeNow(), newIdentifier()));
            for (const std::string &item : retainedBeforeCheck_)
                react(publisher_.seen(clearedOrStale(item)));
            err_ << "kxsys: publishing " << options_.station << "'s " << devicesText(publisher_.presentCount()) << " on "
                 << session_->brokerText() << std::endl;
        }
        retainedBeforeCheck_.clear();
        return std::nullopt;
    }

    void connectionLost(const std::string &reason) {
        std::lock_guard<std::mutex> guard(mutex_);
        publisher_.disconnected();
        err_ << "kxsys: lost the connection to " << session_->brokerText() << " (" << reason << "); reconnecting"
             << std::endl;
    }

    void message(const ReceivedMessage &received) {
        LabMessage message = readLabMessage(options_.root, received.topic, received.payload);
        if (message.station != options_.station)
            return;
        std::lock_guard<std::mutex> guard(mutex_);
        if (!checked_) {
            if (message.kind == LabMessage::Kind::Status) {
                foundStatus_ = message.status;
                checkDone_.notify_all();
            } else if (message.kind == LabMessage::Kind::Device) {
                retainedBeforeCheck_.insert(message.item);
            }
            return;
        }
        react(publisher_.seen(message));
    }

    void subscribed(int mid) {
        std::lock_guard<std::mutex> guard(mutex_);
        if (mid != ownMid_)
            return;
        subscribed_ = true;
        subscribedAt_ = std::chrono::steady_clock::now();
        checkDone_.notify_all();
    }

    void refused(const std::string &topic, const std::string &reason) {
        std::lock_guard<std::mutex> guard(mutex_);
        if (!ending_.empty())
            return;
        ending_ = "the broker " + session_->brokerText() + " refused the publish on " + topic + ": " + reason;
        wakeStopWait(); // the command ends on it
    }

    // Why the run ends before a stop was asked for, and with which status; "" while it goes on.
    std::string ending() const {
        std::lock_guard<std::mutex> guard(mutex_);
        return ending_;
    }
    int endingStatus() const {
        std::lock_guard<std::mutex> guard(mutex_);
        return endingStatus_;
    }
    bool yieldedTheStation() const {
        std::lock_guard<std::mutex> guard(mutex_);
        return yielded_;
    }

    // The clean stop's last word: offline, delivered before the connection closes.
    void stop() {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            ready_ = false; // late news from the sink is no longer published
            const bool connected = publisher_.isConnected();
            publisher_.disconnected(); // its own offline status read back is not answered
            if (!connected || !session_->isConnected() || !checked_ || yielded_)
                return;
            send({publisher_.stopping(timeNow())});
        }
        session_->waitUntilDelivered(kOfflineDeliveryTimeout);
    }

    Outgoing will() const { return publisher_.will(); }

private:
    // A retained device topic of the station read before this run published: a device message
    // of no session of this run, stale unless the device is present (then republished).
    LabMessage clearedOrStale(const std::string &item) const {
        LabMessage message;
        message.kind = LabMessage::Kind::Device;
        message.station = options_.station;
        message.item = item;
        return message;
    }

    void react(const OwnTopicReaction &reaction) {
        send(reaction.out);
        if (!reaction.note.empty())
            err_ << "kxsys: " << reaction.note << std::endl;
        if (reaction.stop != OwnTopicReaction::Stop::No && ending_.empty()) {
            yielded_ = true;
            ready_ = false;
            ending_ = reaction.note;
            endingStatus_ = reaction.stop == OwnTopicReaction::Stop::Replaced ? 0 : 1;
            publisher_.disconnected(); // nothing more of this run goes out
            wakeStopWait();
        }
    }

    void applyLocked(const SinkChange &change) {
        if (change.arrival) {
            if (change.device && meetsAll(options_.where, *change.device))
                send(publisher_.arrival(*change.device, change.time));
            return;
        }
        send(publisher_.removal(change.item, change.time));
    }

    // A message the library will not send (larger than the broker takes) would be lost without
    // a word: it ends the station, as a refusal does.
    void send(const std::vector<Outgoing> &messages) {
        for (const Outgoing &message : messages) {
            const PublishOutcome outcome = session_->publish(message.topic, message.payload, message.retain);
            if (!outcome.failure.empty() && ending_.empty()) {
                ending_ = "the broker " + session_->brokerText() + " will not take the message on " + message.topic +
                           ": " + outcome.failure;
                wakeStopWait(); // the command ends on it
            }
        }
    }

    const PublishOptions &options_;
    std::ostream &err_;
    mutable std::mutex mutex_;
    std::condition_variable checkDone_;
    StationPublisher publisher_;
    MqttSession *session_ = nullptr;
    const std::vector<std::string> ownFilters_;
    int ownMid_ = -1;
    bool subscribed_ = false;
    std::chrono::steady_clock::time_point subscribedAt_;
    bool checked_ = false; // the first connection's status check is done: publishing
    std::optional<StationStatus> foundStatus_;
    std::set<std::string> retainedBeforeCheck_;
    bool ready_ = false;
    std::vector<SinkChange> early_;
    std::string ending_;
    int endingStatus_ = 1;
    bool yielded_ = false;
};

SinkChange changeOf(IkxSysExpert *expert, ULONG kind, const WideString &itemName) {
    SinkChange change{kind != kxSysDeviceRemoved, toUtf8(itemName), std::nullopt, timeNow()};
    if (change.arrival) {
        HRESULT status = S_OK;
        DeviceRecord device = readDevice(expert, itemName, &status);
        if (SUCCEEDED(status))
            change.device = std::move(device); // else it left again before it could be read
    }
    return change;
}

} // namespace

int publishStation(ExpertSession &expert, const PublishOptions &options, std::ostream &err) {
    catchStopRequests();
    Station station(options, expert.identity(), err);

    const Outgoing will = station.will();
    MqttSession session(options.broker, clientId("station-" + options.station), WillMessage{will.topic, will.payload},
                        MqttHandlers{[&station] { station.connected(); },
                                     [&station](const std::string &reason) { station.connectionLost(reason); },
                                     [&station](const ReceivedMessage &message) { station.message(message); },
                                     [&station](int mid) { station.subscribed(mid); },
                                     [&station](const std::string &topic, const std::string &reason) {
                                         station.refused(topic, reason);
                                     },
                                     nullptr});
    station.attach(session);
    if (!session.setupWarning().empty())
        err << "kxsys: warning: " << session.setupWarning() << std::endl;

    AdvisedSink advised(expert, [&station](IkxSysExpert *module, ULONG kind, const WideString &name) {
        station.sinkChange(changeOf(module, kind, name));
    });
    station.begin(devicesMeeting(options.where, reportAll(expert)), timeNow());
    session.start();
    if (const std::string reason = session.fallbackReason(); !reason.empty())
        err << "kxsys: note: " << session.brokerText() << " speaks MQTT 3.1.1 (" << reason
            << "): a publish it refuses cannot be told from one it takes" << std::endl;
    if (const std::optional<std::string> refusal = station.checkAndPublish()) {
        advised.withdraw();
        session.disconnect();
        err << "kxsys: " << *refusal << std::endl;
        return 1;
    }

    waitForStop(); // or a refusal, or another publisher that has the station now
    advised.withdraw();
    if (const std::string ending = station.ending(); !ending.empty() && !stopRequested()) {
        if (!station.yieldedTheStation())
            err << "kxsys: " << ending << std::endl;
        session.disconnect();
        return station.endingStatus();
    }
    station.stop();
    session.disconnect();
    stopCompleted();
    return 0;
}

} // namespace kxsys::lab
