#include "lab/model/LabFeed.h"

#include "host/StopRequest.h"
#include "lab/codec/LabTopics.h"

namespace kxsys::lab {

LabFeed::LabFeed(const LabFeedOptions &options, std::vector<LabOutlet *> outlets, std::ostream &err)
    : options_(options), outlets_(std::move(outlets)), err_(err),
      station_(options.station.empty() ? std::string("+") : options.station),
      marker_(devicesFilter(options.root, station_) + "/end"), lab_(options.root),
      tellChange_([this](const LabChange &change) {
          tellOutlets([&](LabOutlet &outlet) { outlet.changed(change, lab_); });
      }),
      pool_([this](const MessageBatch &batch) {
          try {
              takeBatch(batch);
          } catch (...) {
          }
      }) {}

MqttHandlers LabFeed::handlers() {
    return MqttHandlers{[this] { connected(); }, [this](const std::string &reason) { connectionLost(reason); },
                        [this](const ReceivedMessage &received) { message(received); },
                        [this](int mid) { subscribed(mid); }, nullptr};
}

template <class Call> void LabFeed::tellOutlets(Call call) {
    for (LabOutlet *outlet : outlets_) {
        try {
            call(*outlet);
        } catch (...) {
            if (!failure_)
                failure_ = std::current_exception();
            whole_.notify_all();
            wakeStopWait(); // the run ends with it
        }
    }
}

std::vector<std::string> LabFeed::filters() const {
    return {statusFilter(options_.root, station_), devicesFilter(options_.root, station_)};
}

void LabFeed::connected() {
    std::lock_guard<std::mutex> guard(mutex_);
    if (complete_)
        lab_.beginResync(); // reconnected: what left meanwhile is found at the end
    // QoS 0: the broker writes a subscription's retained messages out at once (at QoS 1 it
    // would hold most of them back for acknowledgements, behind the marker's answer).
    sync_.filtersSent(session_->subscribe(filters(), 0));
}

void LabFeed::connectionLost(const std::string &reason) {
    std::lock_guard<std::mutex> guard(mutex_);
    err_ << "kxsys: lost the connection to " << session_->brokerText() << " (" << reason << "); reconnecting"
         << std::endl;
    tellOutlets([&](LabOutlet &outlet) { outlet.connectionLost(reason); });
}

// On the network thread. The first retained set is read by the pool, in parallel with its
// delivery; later messages here, in their order.
void LabFeed::message(const ReceivedMessage &received) {
    if (!complete_) {
        pool_.push(received.topic, received.payload);
        return;
    }
    take(received.topic, received.payload);
}

void LabFeed::subscribed(int mid) {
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
    // Following wants every later change delivered: the same subscriptions at QoS 1.
    if (options_.follow)
        session_->subscribe(filters(), 1, MqttSession::Retained::Without);
    const bool first = !complete_;
    if (!first)
        lab_.endResync(tellChange_);
    complete_ = true;
    tellOutlets([&](LabOutlet &outlet) { outlet.whole(lab_, first); });
    if (first)
        whole_.notify_all();
}

bool LabFeed::waitUntilWhole(std::chrono::seconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return whole_.wait_for(lock, timeout, [this] { return complete_ || failure_; });
}

std::exception_ptr LabFeed::outletFailure() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return failure_;
}

void LabFeed::stopped() {
    std::lock_guard<std::mutex> guard(mutex_);
    tellOutlets([](LabOutlet &outlet) { outlet.stopped(); });
}

void LabFeed::warn(const LabMessage &message) { err_ << "kxsys: warning: " << message.warning << std::endl; }

void LabFeed::take(std::string_view topic, std::string_view payload) {
    // Reading is the costly part and needs no lock.
    LabMessage message = readLabMessage(options_.root, topic, payload, options_.properties);
    std::lock_guard<std::mutex> guard(mutex_);
    if (message.kind == LabMessage::Kind::Junk)
        warn(message);
    else
        lab_.take(std::move(message), &tellChange_);
}

// Read without the lock, taken under it once; the lab is not whole yet, so no outlet is told.
void LabFeed::takeBatch(const MessageBatch &batch) {
    std::vector<LabMessage> messages;
    messages.reserve(batch.size());
    for (size_t i = 0; i < batch.size(); ++i)
        messages.push_back(readLabMessage(options_.root, batch.topic(i), batch.payload(i), options_.properties));
    std::lock_guard<std::mutex> guard(mutex_);
    for (LabMessage &message : messages) {
        if (message.kind == LabMessage::Kind::Junk)
            warn(message);
        else
            lab_.take(std::move(message), nullptr);
    }
}

} // namespace kxsys::lab
