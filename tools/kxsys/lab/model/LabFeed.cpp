#include "lab/model/LabFeed.h"

#include "host/StopRequest.h"
#include "lab/codec/LabTopics.h"
#include "text/TerminalText.h"

namespace kxsys::lab {
namespace {

constexpr size_t kWarningWidth = 300;

} // namespace

LabFeed::LabFeed(const LabFeedOptions &options, std::vector<LabOutlet *> outlets, std::ostream &err)
    : options_(options), outlets_(std::move(outlets)), err_(err),
      station_(options.station.empty() ? std::string("+") : options.station),
      marker_(devicesFilter(options.root, station_) + "/end"), lab_(options.root),
      tellChange_([this](const LabChange &change) {
          tellOutlets([&](LabOutlet &outlet) { outlet.changed(change, lab_); });
      }),
      pool_([this](const MessageBatch &batch, const MessagePool::InOrder &inOrder) { takeBatch(batch, inOrder); }) {}

MqttHandlers LabFeed::handlers() {
    return MqttHandlers{[this] { connected(); }, [this](const std::string &reason) { connectionLost(reason); },
                        [this](const ReceivedMessage &received) { message(received); },
                        [this](int mid) { subscribed(mid); }, nullptr,
                        [this](const std::string &filter, const std::string &reason) {
                            subscriptionRefused(filter, reason);
                        }};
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
    if (!complete_) {
        // Half a retained set is no lab: following starts over on the next connection, a
        // one-shot run gives up.
        pool_.drain();
        std::lock_guard<std::mutex> guard(mutex_);
        lab_ = LabState(options_.root);
        received_ = false;
        if (!options_.follow) {
            fail("lost the connection to " + session_->brokerText() +
                 " before it delivered its retained messages (" + reason + ")");
            return;
        }
    }
    std::lock_guard<std::mutex> guard(mutex_);
    err_ << "kxsys: lost the connection to " << session_->brokerText() << " (" << reason << "); reconnecting"
         << std::endl;
    tellOutlets([&](LabOutlet &outlet) { outlet.connectionLost(reason); });
}

// On the network thread. The first retained set is read by the pool, in parallel with its
// delivery and applied in its order; later messages here, in their order. A large message is
// never copied: it is read here, after the pool has applied what came before it.
void LabFeed::message(const ReceivedMessage &received) {
    try {
        received_ = true;
        if (!complete_ && received.payload.size() <= MessagePool::kLargestCopied) {
            pool_.push(received.topic, received.payload);
            return;
        }
        if (!complete_)
            pool_.drain();
        take(received.topic, received.payload);
    } catch (...) {
        // No memory even to keep the message: it is skipped and said.
        std::lock_guard<std::mutex> guard(mutex_);
        warn(std::string(), "skipping a message: not enough memory to keep it");
    }
}

void LabFeed::subscriptionRefused(const std::string &filter, const std::string &reason) {
    std::lock_guard<std::mutex> guard(mutex_);
    fail("the broker " + session_->brokerText() + " refused the subscription to " + filter + ": " + reason);
}

void LabFeed::fail(const std::string &why) {
    if (feedFailure_.empty())
        feedFailure_ = why;
    whole_.notify_all();
    wakeStopWait(); // the run ends with it
}

std::string LabFeed::failure() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return feedFailure_;
}

bool LabFeed::receivedNothing() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return !received_ && lab_.stations().empty();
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
    // Every message of the set is applied before anything that came after it.
    pool_.drain();
    std::lock_guard<std::mutex> guard(mutex_);
    printHeldBack();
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
    return whole_.wait_for(lock, timeout, [this] { return complete_ || failure_ || !feedFailure_.empty(); });
}

std::exception_ptr LabFeed::outletFailure() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return failure_;
}

void LabFeed::stopped() {
    std::lock_guard<std::mutex> guard(mutex_);
    printHeldBack();
    tellOutlets([](LabOutlet &outlet) { outlet.stopped(); });
}

void LabFeed::warn(const std::string &station, const std::string &warning) {
    if (warnings_.admit(station))
        err_ << "kxsys: warning: " << terminalText(warning, kWarningWidth) << std::endl;
}

void LabFeed::printHeldBack() {
    if (const std::optional<std::string> heldBack = warnings_.heldBack())
        err_ << "kxsys: warning: " << *heldBack << std::endl;
}

void LabFeed::apply(LabMessage &&message, const LabState::ChangeSink *tell) {
    if (message.kind == LabMessage::Kind::Junk)
        warn(message.station, message.warning);
    else
        lab_.take(std::move(message), tell);
}

void LabFeed::take(std::string_view topic, std::string_view payload) {
    // Reading is the costly part and needs no lock.
    LabMessage message = readLabMessage(options_.root, topic, payload, options_.properties, options_.limits);
    std::lock_guard<std::mutex> guard(mutex_);
    apply(std::move(message), complete_ ? &tellChange_ : nullptr);
}

// Read without the lock, applied under it once in the batch's turn; the lab is not whole yet,
// so no outlet is told.
void LabFeed::takeBatch(const MessageBatch &batch, const MessagePool::InOrder &inOrder) {
    std::vector<LabMessage> messages;
    try {
        messages.reserve(batch.size());
        for (size_t i = 0; i < batch.size(); ++i)
            messages.push_back(
                readLabMessage(options_.root, batch.topic(i), batch.payload(i), options_.properties, options_.limits));
    } catch (const std::bad_alloc &) {
        messages.clear(); // the batch's messages are skipped, and said
    }
    const size_t unread = batch.size() - messages.size();
    inOrder([&] {
        std::lock_guard<std::mutex> guard(mutex_);
        for (LabMessage &message : messages)
            apply(std::move(message), nullptr);
        for (size_t i = 0; i < unread; ++i)
            warn(std::string(), "skipping a message: not enough memory to read it");
    });
}

} // namespace kxsys::lab
