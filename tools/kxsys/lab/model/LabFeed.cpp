#include "lab/model/LabFeed.h"

#include "host/StopRequest.h"
#include "lab/codec/LabTopics.h"
#include "text/TerminalText.h"

#include <thread>

namespace kxsys::lab {
namespace {

constexpr size_t kWarningWidth = 300;
// How often the command's thread looks at a first retained set still coming, and how long a
// pause leaves the last messages waiting for a full batch.
constexpr auto kFlushPeriod = std::chrono::milliseconds(2);
// A lab is whole as far as the stations it knows go: a station whose first message has not
// come yet is unknown. A pause this long in the delivery, with every known station whole, ends
// the first retained set. The statuses come first (their filter is the first), and a station
// that counts devices is not whole before they came: only stations without a device, ahead of
// the rest, could end a set early without it.
constexpr auto kSettle = std::chrono::milliseconds(10);

std::string shortWarning(const LabStation &station) {
    const std::string name = terminalText(station.name, 160);
    if (!station.statusSeen)
        return name + ": " + std::to_string(station.devices.size()) + " devices but no status";
    if (station.countAwaited)
        return name + ": " + std::to_string(station.devices.size()) +
               " devices, but its status is its will and the count of its last connection's devices did not "
               "arrive; the broker may limit retained messages";
    return name + ": " + std::to_string(station.sessionDevicesHeld) + " of " +
           std::to_string(station.sessionDevices.value_or(0)) + " devices; the broker may limit retained messages";
}

} // namespace

LabFeed::LabFeed(const LabFeedOptions &options, std::vector<LabOutlet *> outlets, std::ostream &err)
    : options_(options), outlets_(std::move(outlets)), err_(err),
      station_(options.station.empty() ? std::string("+") : options.station), lab_(options.root),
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
            wholeSeen_.notify_all();
            wakeStopWait(); // the run ends with it
        }
    }
}

std::vector<std::string> LabFeed::filters() const {
    return {statusFilter(options_.root, station_), sessionFilter(options_.root, station_),
            devicesFilter(options_.root, station_)};
}

void LabFeed::connected() {
    std::lock_guard<std::mutex> intake(intake_);
    std::lock_guard<std::mutex> guard(mutex_);
    lastMessage_ = Clock::now().time_since_epoch().count();
    subscribed_ = false;
    if (complete_) {
        resyncing_ = true;
        lab_.beginResync(); // reconnected: the retained set again, told only where it differs
    }
    // QoS 0: the broker writes a subscription's retained messages out at once (at QoS 1 it
    // would hold most of them back for acknowledgements).
    filtersMid_ = session_->subscribe(filters(), 0);
}

void LabFeed::connectionLost(const std::string &reason) {
    {
        std::lock_guard<std::mutex> intake(intake_);
        if (!complete_) {
            // Half a retained set is no lab: following starts over on the next connection, a
            // one-shot run gives up.
            pool_.drain();
            std::lock_guard<std::mutex> guard(mutex_);
            lab_ = LabState(options_.root);
            received_ = false;
            subscribed_ = false;
            if (!options_.follow) {
                fail("lost the connection to " + session_->brokerText() +
                     " before it delivered its retained messages (" + reason + ")");
                return;
            }
        }
    }
    std::lock_guard<std::mutex> guard(mutex_);
    subscribed_ = false;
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
        lastMessage_ = Clock::now().time_since_epoch().count();
        {
            std::lock_guard<std::mutex> intake(intake_);
            if (!complete_) {
                if (received.payload.size() <= MessagePool::kLargestCopied) {
                    pool_.push(received.topic, received.payload);
                } else {
                    pool_.drain();
                    take(received.topic, received.payload);
                }
                return;
            }
        }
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
    wholeSeen_.notify_all();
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
    std::lock_guard<std::mutex> guard(mutex_);
    if (mid != filtersMid_)
        return;
    subscribed_ = true;
    lastMessage_ = Clock::now().time_since_epoch().count();
    if (resyncing_ && lab_.resyncWhole())
        endResyncLocked();
    wholeSeen_.notify_all();
}

bool LabFeed::quietFor(Clock::duration pause) const {
    return Clock::now() - Clock::time_point(Clock::duration(lastMessage_.load())) >= pause;
}

bool LabFeed::runUntilWhole(Clock::duration cap) {
    const Clock::time_point end = Clock::now() + cap;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wholeSeen_.wait_for(lock, kFlushPeriod, [this] { return failure_ || !feedFailure_.empty(); });
            if (failure_ || !feedFailure_.empty())
                return false;
            // The pause first: asking every station whether it is whole holds the model's lock
            // while the delivery goes on.
            if (subscribed_ && quietFor(std::min<Clock::duration>(kSettle, options_.wait)) && lab_.whole())
                break;
            // A set still short ends once the delivery paused for the wait, on a connection that
            // subscribed: a lost one starts over when it is back.
            if (subscribed_ && quietFor(options_.wait))
                break;
        }
        if (Clock::now() >= end)
            return false;
        // While messages come, batches fill up on their own; a partial one is handed over only
        // once the delivery paused.
        if (!quietFor(kFlushPeriod))
            continue;
        std::lock_guard<std::mutex> intake(intake_);
        pool_.flush();
    }
    // Every message delivered so far is applied, in its order, before the lab is told whole;
    // later ones are changes, taken once the outlets were told (they wait for the model's lock).
    std::unique_lock<std::mutex> intake(intake_);
    pool_.drain();
    std::lock_guard<std::mutex> guard(mutex_);
    if (!feedFailure_.empty())
        return false;
    complete_ = true;
    intake.unlock();
    printHeldBack();
    // Following wants every later change delivered: the same subscriptions at QoS 1.
    if (options_.follow)
        session_->subscribe(filters(), 1, MqttSession::Retained::Without);
    for (const LabStation *station : lab_.shortStations())
        shortWarnings_.push_back(shortWarning(*station));
    lab_.dropStale();
    tellOutlets([&](LabOutlet &outlet) { outlet.whole(lab_, true); });
    return !failure_;
}

void LabFeed::tick() {
    std::lock_guard<std::mutex> guard(mutex_);
    if (resyncing_ && quietFor(options_.wait))
        endResyncLocked();
}

void LabFeed::endResyncLocked() {
    resyncing_ = false;
    printHeldBack();
    lab_.endResync(tellChange_);
    for (const LabStation *station : lab_.shortStations())
        err_ << "kxsys: warning: " << shortWarning(*station) << std::endl;
    tellOutlets([&](LabOutlet &outlet) { outlet.whole(lab_, false); });
}

std::vector<std::string> LabFeed::shortWarnings() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return shortWarnings_;
}

bool LabFeed::anyStatus() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return lab_.anyStatus();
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
    if (resyncing_ && subscribed_ && lab_.resyncWhole())
        endResyncLocked();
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
