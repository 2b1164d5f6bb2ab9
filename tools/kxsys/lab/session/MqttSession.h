// One connection to the lab's broker over the distribution's MQTT client library, with its own
// network thread: MQTT 5 where the broker speaks it, else MQTT 3.1.1 (kept for every reconnect),
// TLS, credentials, a will, and reconnection with a back-off from 1 s doubling to 30 s. The
// handlers run on the network thread.
#pragma once

#include "lab/session/BrokerAccess.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kxsys::lab {

// Valid for the handler's call only.
struct ReceivedMessage {
    std::string_view topic;
    std::string_view payload;
    bool retained;
};

struct MqttHandlers {
    std::function<void()> connected;                                   // on every accepted connection
    std::function<void(const std::string &reason)> connectionLost;     // and a reconnect follows
    std::function<void(const ReceivedMessage &message)> message;
    std::function<void(int mid)> subscribed;
    // A publish the broker refused (MQTT 5 only), with the topic and the broker's reason.
    std::function<void(const std::string &topic, const std::string &reason)> refused;
    // A filter of a SUBSCRIBE the broker refused (a SUBACK code of 0x80 or more), before subscribed.
    std::function<void(const std::string &filter, const std::string &reason)> subscriptionRefused;
};

// What became of a publish: queued with a message id, left for the next connection (mid 0, no
// failure), or refused by the library for a reason that no reconnect mends.
struct PublishOutcome {
    int mid = 0;
    std::string failure;
};

struct WillMessage {
    std::string topic;
    std::string payload;
};

class MqttSession {
public:
    MqttSession(const BrokerAccess &access, const std::string &clientId, std::optional<WillMessage> will,
                MqttHandlers handlers);
    MqttSession(const MqttSession &) = delete;
    MqttSession &operator=(const MqttSession &) = delete;
    ~MqttSession(); // stops the network thread; a clean disconnect if still connected

    // Connects and waits for the broker's answer; throws SetupError, one line naming the broker
    // and the reason, when the connection fails or the broker refuses it.
    void start();

    // What the setup found worth a warning (a password file others may read); empty if nothing.
    std::string setupWarning() const;

    // QoS 1.
    PublishOutcome publish(const std::string &topic, const std::string &payload, bool retain);
    // Answers the message id of the SUBSCRIBE. Without retained: the retained messages are not
    // sent again (an existing subscription changes its QoS only).
    enum class Retained { Send, Without };
    int subscribe(const std::vector<std::string> &filters, int qos, Retained retained = Retained::Send);
    void unsubscribe(const std::string &filter);

    // Waits until every QoS 1 message sent has been acknowledged, or the time is up.
    bool waitUntilDelivered(std::chrono::milliseconds timeout);
    // Sends DISCONNECT (so that the will is not published) and stops.
    void disconnect();

    bool isConnected() const;
    // MQTT 5 tells of a publish the broker refused; MQTT 3.1.1 has no way to.
    bool knowsRefusedPublishes() const;
    // Why the session speaks MQTT 3.1.1 ("it refused MQTT 5", "it closed an MQTT 5 connection
    // without an answer"), or "" while it speaks MQTT 5.
    std::string fallbackReason() const;
    std::string brokerText() const;

    struct State;

private:
    void setUpTls();
    [[noreturn]] void failed(std::string failure, bool answeredConnect) const;
    void stopNetwork(bool clean);

    std::unique_ptr<State> state_;
};

} // namespace kxsys::lab
