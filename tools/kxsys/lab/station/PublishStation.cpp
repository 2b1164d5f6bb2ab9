#include "lab/station/PublishStation.h"

#include "host/ExpertSession.h"
#include "host/AdvisedSink.h"
#include "host/StopRequest.h"
#include "lab/codec/LabTopics.h"
#include "lab/session/ClientId.h"
#include "lab/session/MqttSession.h"
#include "lab/session/RetainedSetSync.h"
#include "lab/station/StationPublisher.h"
#include "report/DeviceReading.h"

#include <chrono>
#include <mutex>
#include <set>

namespace kxsys::lab {
namespace {

constexpr auto kOfflineDeliveryTimeout = std::chrono::seconds(5);

// A change the sink was told of, with the time it was told.
struct SinkChange {
    bool arrival;
    std::string item;
    std::optional<DeviceRecord> device;
    std::string time;
};

// The station: the publisher's state, the connection and the order in which messages leave,
// all behind one lock, whichever thread (the sink's, the network's) brings the news.
class Station {
public:
    Station(const PublishOptions &options, ExpertIdentity expert, std::ostream &err)
        : options_(options), err_(err), publisher_(options.root, options.station, std::move(expert)),
          ownDevices_(devicesFilter(options.root, options.station)),
          // Deeper than any topic a station writes: nothing is ever published there.
          marker_(devicesFilter(options.root, options.station) + "/end") {}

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

    void connected() {
        std::lock_guard<std::mutex> guard(mutex_);
        sync_.filtersSent(session_->subscribe({ownDevices_}, 0));
        send(publisher_.connected(timeNow()));
    }

    void connectionLost(const std::string &reason) {
        std::lock_guard<std::mutex> guard(mutex_);
        publisher_.disconnected();
        err_ << "kxsys: lost the connection to " << session_->brokerText() << " (" << reason << "); reconnecting"
             << std::endl;
    }

    void message(const ReceivedMessage &message) {
        if (!message.retained)
            return;
        const std::optional<LabTopic> topic = parseLabTopic(options_.root, std::string(message.topic));
        if (!topic || topic->kind != TopicKind::Device || topic->station != options_.station)
            return;
        std::lock_guard<std::mutex> guard(mutex_);
        publisher_.retainedDeviceSeen(topic->item);
    }

    void subscribed(int mid) {
        std::lock_guard<std::mutex> guard(mutex_);
        switch (sync_.acknowledged(mid)) {
        case RetainedSetSync::Step::SendMarker: sync_.markerSent(session_->subscribe({marker_}, 0)); break;
        case RetainedSetSync::Step::Complete:
            send(publisher_.retainedSetComplete());
            session_->unsubscribe(ownDevices_);
            session_->unsubscribe(marker_);
            break;
        case RetainedSetSync::Step::Nothing: break;
        }
    }

    void refused(const std::string &topic, const std::string &reason) {
        std::lock_guard<std::mutex> guard(mutex_);
        if (!refusal_.empty())
            return;
        refusal_ = "the broker " + session_->brokerText() + " refused the publish on " + topic + ": " + reason;
        wakeStopWait(); // the command ends on it
    }

    std::string refusal() const {
        std::lock_guard<std::mutex> guard(mutex_);
        return refusal_;
    }

    // The clean stop's last word: offline, delivered before the connection closes.
    void stop() {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            ready_ = false; // late news from the sink is no longer published
            if (!session_->isConnected())
                return;
            send({publisher_.stopping(timeNow())});
        }
        session_->waitUntilDelivered(kOfflineDeliveryTimeout);
    }

    Outgoing will() const { return publisher_.will(); }

private:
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
            if (!outcome.failure.empty() && refusal_.empty()) {
                refusal_ = "the broker " + session_->brokerText() + " will not take the message on " + message.topic +
                           ": " + outcome.failure;
                wakeStopWait(); // the command ends on it
            }
        }
    }

    const PublishOptions &options_;
    std::ostream &err_;
    mutable std::mutex mutex_;
    StationPublisher publisher_;
    RetainedSetSync sync_;
    MqttSession *session_ = nullptr;
    const std::string ownDevices_;
    const std::string marker_;
    bool ready_ = false;
    std::vector<SinkChange> early_;
    std::string refusal_;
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
    if (!session.knowsRefusedPublishes())
        err << "kxsys: note: " << session.brokerText()
            << " speaks MQTT 3.1.1 only: a publish it refuses cannot be told from one it takes" << std::endl;

    waitForStop(); // or a refusal
    advised.withdraw();
    if (const std::string refusal = station.refusal(); !refusal.empty()) {
        err << "kxsys: " << refusal << std::endl;
        return 1;
    }
    station.stop();
    session.disconnect();
    stopCompleted();
    return 0;
}

} // namespace kxsys::lab
