#include "lab/session/MqttSession.h"

#include "KxsysError.h"
#include "lab/session/ConnectionErrors.h"
#include "lab/codec/MessageLimits.h"
#include "lab/session/PasswordFile.h"
#include "lab/session/PendingInput.h"
#include "lab/session/TlsDiagnosis.h"
#include "lab/session/TlsFiles.h"
#include "text/TerminalText.h"

#include <mosquitto.h>
#include <mqtt_protocol.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

namespace kxsys::lab {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kStartTimeout = std::chrono::seconds(15);
constexpr int kFirstBackoffSeconds = 1;
constexpr int kLastBackoffSeconds = 30;
constexpr int kLoopMilliseconds = 100;

void initialiseLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

std::string errnoText(int error) {
#ifdef _WIN32
    // The library reports socket failures with the socket layer's codes.
    switch (error) {
    case 10061: return "connection refused";
    case 10060: return "connection timed out";
    case 10065: return "no route to host";
    case 10051: return "network unreachable";
    default: break;
    }
#endif
    const char *text = std::strerror(error);
    return text == nullptr ? "error " + std::to_string(error) : std::string(text);
}

} // namespace

struct MqttSession::State {
    // The one place the client is freed, also when the session's constructor fails.
    ~State() {
        if (client != nullptr)
            mosquitto_destroy(client);
    }

    BrokerAccess access;
    MqttHandlers handlers;
    mosquitto *client = nullptr;
    Password keyPassword;     // --tls-key-password-file, read when the key is
    TrustedCertificates trusted; // what the broker's certificate verifies against
    std::string setupWarning;
    bool connectAnswered = false; // a CONNACK came on the first connection
    std::map<int, std::vector<std::string>> subscriptions; // SUBSCRIBE message id -> its filters
    std::thread network;
    std::atomic<bool> stopping{false};
    bool hasWill = false; // a reset of the connection would make the broker publish it

    mutable std::mutex mutex;
    std::condition_variable changed;
    bool connected = false;
    bool answered = false;          // the first connection attempt has its outcome
    std::string startFailure;       // ... and it failed, for this reason
    std::string lastError;          // the library's last error line (TLS failures are told only so)
    std::map<int, std::string> unacknowledged; // QoS 1 message id -> topic
    int backoffSeconds = kFirstBackoffSeconds;
    // MQTT 5 until a broker refuses it for its version; then MQTT 3.1.1 for good.
    int protocolVersion = MQTT_PROTOCOL_V5;
    bool fallingBack = false; // refused for the version: connect again at once with 3.1.1
    bool everConnected = false;
    std::string fallbackReason; // why MQTT 3.1.1 was taken, for one line

    std::string failureText(int rc) const {
        std::lock_guard<std::mutex> guard(mutex);
        if (rc == MOSQ_ERR_ERRNO)
            return errnoText(errno);
        if (rc == MOSQ_ERR_EAI)
            return "unknown host";
        return lostReason(rc, false, lastError);
    }

    // A broker that speaks only MQTT 3.1.1 answers an MQTT 5 CONNECT with its own refusal,
    // "unacceptable protocol version" (the library tells it as the MQTT 5 reason 0x84), and an
    // MQTT 5 broker may refuse the version with 0x84 too.
    bool refusedForVersion(int rc) {
        std::lock_guard<std::mutex> guard(mutex);
        if (protocolVersion != MQTT_PROTOCOL_V5 ||
            (rc != MQTT_RC_UNSUPPORTED_PROTOCOL_VERSION && rc != CONNACK_REFUSED_PROTOCOL_VERSION))
            return false;
        fallingBack = true;
        fallbackReason = "it refused MQTT 5";
        return true;
    }

    bool takeFallback() {
        std::lock_guard<std::mutex> guard(mutex);
        if (!fallingBack)
            return false;
        fallingBack = false;
        protocolVersion = MQTT_PROTOCOL_V311;
        lastError.clear();
        mosquitto_int_option(client, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
        return true;
    }

    // A CONNACK's code: an MQTT 5 reason, or one of MQTT 3.1.1's own return codes.
    std::string refusalText(int rc) {
        std::lock_guard<std::mutex> guard(mutex);
        return protocolVersion == MQTT_PROTOCOL_V5 ? mosquitto_reason_string(rc) : mosquitto_connack_string(rc);
    }

    void runNetwork();
    void connectAgainNow();
    void waitBeforeReconnect();
    void loopFailed(int rc);
};

namespace {

MqttSession::State &stateOf(void *object) { return *static_cast<MqttSession::State *>(object); }

void onLog(mosquitto *, void *object, int level, const char *text);

void onConnect(mosquitto *client, void *object, int rc, int, const mosquitto_property *) {
    MqttSession::State &state = stateOf(object);
    if (state.refusedForVersion(rc))
        return; // not an outcome yet: the network thread connects again with MQTT 3.1.1
    {
        std::lock_guard<std::mutex> guard(state.mutex);
        state.connectAnswered = true;
    }
    if (rc == 0) {
        // The library formats a line for every packet while anyone listens: only a connection
        // being made needs its words (a TLS failure is told no other way).
        mosquitto_log_callback_set(client, nullptr);
        {
            std::lock_guard<std::mutex> guard(state.mutex);
            state.connected = true;
            state.everConnected = true;
            state.backoffSeconds = kFirstBackoffSeconds;
        }
        if (state.handlers.connected)
            state.handlers.connected();
    }
    const std::string refusal = rc == 0 ? std::string() : "the broker refused the connection: " + state.refusalText(rc);
    std::lock_guard<std::mutex> guard(state.mutex);
    if (!state.answered) {
        state.answered = true;
        state.startFailure = refusal;
        state.changed.notify_all();
    }
}

void onDisconnect(mosquitto *client, void *object, int rc, const mosquitto_property *) {
    MqttSession::State &state = stateOf(object);
    mosquitto_log_callback_set(client, onLog);
    bool wasConnected = false;
    std::string reason;
    {
        std::lock_guard<std::mutex> guard(state.mutex);
        wasConnected = state.connected;
        state.connected = false;
        // Some brokers close an MQTT 5 CONNECT without any answer: once, before any connection
        // was made, that is taken as a refusal of the version.
        if (!wasConnected && !state.everConnected && !state.fallingBack &&
            state.protocolVersion == MQTT_PROTOCOL_V5 && rc == MOSQ_ERR_CONN_LOST) {
            state.fallingBack = true;
            state.fallbackReason = "it closed an MQTT 5 connection without an answer";
        }
        if (state.fallingBack) {
            state.lastError.clear();
            return;
        }
        // An MQTT 5 DISCONNECT of the broker's gives its reason code, 0x80 or more.
        reason = lostReason(rc, state.protocolVersion == MQTT_PROTOCOL_V5 && rc >= 0x80, state.lastError);
        if (!state.answered) {
            state.answered = true;
            state.startFailure = reason;
        }
        state.lastError.clear();
        state.changed.notify_all();
    }
    if (wasConnected && !state.stopping && state.handlers.connectionLost)
        state.handlers.connectionLost(reason);
}

void onMessage(mosquitto *, void *object, const mosquitto_message *message, const mosquitto_property *) {
    MqttSession::State &state = stateOf(object);
    if (!state.handlers.message)
        return;
    state.handlers.message(ReceivedMessage{
        message->topic,
        std::string_view(static_cast<const char *>(message->payload), size_t(std::max(message->payloadlen, 0))),
        message->retain});
}

void onSubscribe(mosquitto *, void *object, int mid, int count, const int *granted, const mosquitto_property *) {
    MqttSession::State &state = stateOf(object);
    std::vector<std::string> filters;
    bool v5 = true;
    {
        std::lock_guard<std::mutex> guard(state.mutex);
        const auto found = state.subscriptions.find(mid);
        if (found != state.subscriptions.end()) {
            filters = std::move(found->second);
            state.subscriptions.erase(found);
        }
        v5 = state.protocolVersion == MQTT_PROTOCOL_V5;
    }
    for (int i = 0; i < count && granted != nullptr; ++i)
        if (granted[i] >= 0x80 && state.handlers.subscriptionRefused)
            state.handlers.subscriptionRefused(size_t(i) < filters.size() ? filters[size_t(i)] : std::string("?"),
                                               v5 ? mosquitto_reason_string(granted[i]) : "refused");
    if (state.handlers.subscribed)
        state.handlers.subscribed(mid);
}

void onPublish(mosquitto *, void *object, int mid, int reason, const mosquitto_property *) {
    MqttSession::State &state = stateOf(object);
    std::string topic;
    {
        std::lock_guard<std::mutex> guard(state.mutex);
        const auto found = state.unacknowledged.find(mid);
        if (found != state.unacknowledged.end()) {
            topic = found->second;
            state.unacknowledged.erase(found);
        }
        state.changed.notify_all();
    }
    if (reason >= 0x80 && state.handlers.refused)
        state.handlers.refused(topic, terminalText(mosquitto_reason_string(reason)));
}

void onLog(mosquitto *, void *object, int level, const char *text) {
    if ((level & MOSQ_LOG_ERR) == 0 || text == nullptr)
        return;
    MqttSession::State &state = stateOf(object);
    std::lock_guard<std::mutex> guard(state.mutex);
    state.lastError = text;
}

} // namespace

// The network thread: reads and writes for the connection, and reconnects with a back-off
// (1 s, 2 s, 4 s ... 30 s) whenever it is lost.
void MqttSession::State::runNetwork() {
    while (!stopping) {
        if (mosquitto_socket(client) >= 0) {
            const int rc = mosquitto_loop(client, kLoopMilliseconds, 1);
            if (rc == MOSQ_ERR_SUCCESS || stopping)
                continue;
            if (takeFallback()) {
                connectAgainNow();
                continue;
            }
            loopFailed(rc);
            if (mosquitto_socket(client) < 0)
                continue; // lost: the wait below comes before the reconnect
        }
        waitBeforeReconnect();
        if (!stopping && mosquitto_socket(client) < 0)
            mosquitto_reconnect(client);
    }
}

// The same broker, at once: a refusal for the version is an answer, not a lost connection.
// MQTT 3.1.1 has no properties: connecting anew drops those of the MQTT 5 CONNECT.
void MqttSession::State::connectAgainNow() {
    if (mosquitto_socket(client) >= 0)
        return;
    const int rc = mosquitto_connect_bind_v5(client, access.url.host.c_str(), access.url.port, access.keepaliveSeconds,
                                             nullptr, nullptr);
    if (rc == MOSQ_ERR_SUCCESS)
        return;
    const std::string reason = failureText(rc);
    std::lock_guard<std::mutex> guard(mutex);
    if (!answered) {
        answered = true;
        startFailure = reason;
        changed.notify_all();
    }
}

void MqttSession::State::waitBeforeReconnect() {
    std::unique_lock<std::mutex> lock(mutex);
    const int wait = backoffSeconds;
    backoffSeconds = std::min(backoffSeconds * 2, kLastBackoffSeconds);
    changed.wait_for(lock, std::chrono::seconds(wait), [this] { return stopping.load(); });
}

// A failure the library ends the loop with and may tell no callback of (a TLS handshake that
// fails): the first connection's outcome, if it has none yet.
void MqttSession::State::loopFailed(int rc) {
    std::lock_guard<std::mutex> guard(mutex);
    if (answered)
        return;
    answered = true;
    startFailure = lostReason(rc, false, lastError);
    changed.notify_all();
}

namespace {

// The passphrase of an encrypted key, from --tls-key-password-file: never asked on a terminal.
int keyPassphrase(char *buffer, int size, int, void *userdata) {
    if (userdata == nullptr || size <= 0)
        return 0;
    const MqttSession::State &state = *static_cast<const MqttSession::State *>(
        mosquitto_userdata(static_cast<mosquitto *>(userdata)));
    const size_t length = std::strlen(state.keyPassword.text());
    if (length >= size_t(size))
        return 0;
    std::memcpy(buffer, state.keyPassword.text(), length);
    return int(length);
}

} // namespace

MqttSession::MqttSession(const BrokerAccess &access, const std::string &clientId, std::optional<WillMessage> will,
                         MqttHandlers handlers)
    : state_(std::make_unique<State>()) {
    initialiseLibrary();
    state_->access = access;
    state_->handlers = std::move(handlers);
    state_->client = mosquitto_new(clientId.c_str(), true, state_.get());
    if (state_->client == nullptr)
        throw std::bad_alloc();
    mosquitto *client = state_->client; // freed by the state, whatever is thrown below
    mosquitto_int_option(client, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
    mosquitto_threaded_set(client, true);
    mosquitto_connect_v5_callback_set(client, onConnect);
    mosquitto_disconnect_v5_callback_set(client, onDisconnect);
    mosquitto_message_v5_callback_set(client, onMessage);
    mosquitto_subscribe_v5_callback_set(client, onSubscribe);
    mosquitto_publish_v5_callback_set(client, onPublish);
    mosquitto_log_callback_set(client, onLog);
    if (!access.username.empty()) {
        // Wiped once the library holds its own copy.
        Password password;
        if (!access.passwordFile.empty()) {
            password.read("--password-file", access.passwordFile);
            state_->setupWarning = password.warning();
        }
        if (mosquitto_username_pw_set(client, access.username.c_str(),
                                      access.passwordFile.empty() ? nullptr : password.text()) != MOSQ_ERR_SUCCESS)
            throw std::bad_alloc();
    }
    if (access.url.tls)
        setUpTls();
    if (will) {
        const int rc = mosquitto_will_set_v5(client, will->topic.c_str(), int(will->payload.size()),
                                             will->payload.data(), 1, true, nullptr);
        if (rc != MOSQ_ERR_SUCCESS)
            throw SetupError(std::string("cannot set the connection's will: ") + mosquitto_strerror(rc));
        state_->hasWill = true;
    }
}

MqttSession::~MqttSession() { stopNetwork(false); }

// Each file is checked first so that its own error names it; the library then reads them.
void MqttSession::setUpTls() {
    const BrokerAccess &access = state_->access;
    checkTlsFiles(access);
    SystemCertificates system;
    if (access.caFile.empty()) {
        system = systemCertificates();
        if (system.file.empty() && system.folder.empty())
            throw SetupError("no CA certificates to verify " + brokerText() +
                             " by: give --tls-ca FILE (or set SSL_CERT_FILE)");
    }
    if (!access.keyPasswordFile.empty()) {
        state_->keyPassword.read("--tls-key-password-file", access.keyPasswordFile);
        if (!state_->keyPassword.warning().empty())
            state_->setupWarning = state_->keyPassword.warning();
    }
    const std::string &caFile = access.caFile.empty() ? system.file : access.caFile;
    state_->trusted = {caFile, system.folder};
    const int rc = mosquitto_tls_set(state_->client, caFile.empty() ? nullptr : caFile.c_str(),
                                     system.folder.empty() ? nullptr : system.folder.c_str(),
                                     access.certFile.empty() ? nullptr : access.certFile.c_str(),
                                     access.keyFile.empty() ? nullptr : access.keyFile.c_str(), keyPassphrase);
    if (rc != MOSQ_ERR_SUCCESS)
        throw SetupError("TLS for " + brokerText() + ": " + mosquitto_strerror(rc));
}

std::string MqttSession::setupWarning() const { return state_->setupWarning; }

void MqttSession::start() {
    // The largest packet this client takes: a broker that honours it never sends a larger one.
    mosquitto_property *properties = nullptr;
    if (state_->access.maximumPacketSize != 0 &&
        mosquitto_property_add_int32(&properties, MQTT_PROP_MAXIMUM_PACKET_SIZE, state_->access.maximumPacketSize) !=
            MOSQ_ERR_SUCCESS)
        throw std::bad_alloc();
    const int rc = mosquitto_connect_bind_v5(state_->client, state_->access.url.host.c_str(), state_->access.url.port,
                                             state_->access.keepaliveSeconds, nullptr, properties);
    mosquitto_property_free_all(&properties);
    if (rc != MOSQ_ERR_SUCCESS)
        failed(state_->failureText(rc), false);
    state_->network = std::thread([state = state_.get()] { state->runNetwork(); });
    std::unique_lock<std::mutex> lock(state_->mutex);
    if (!state_->changed.wait_for(lock, kStartTimeout, [this] { return state_->answered; }))
        throw SetupError("cannot connect to " + brokerText() + ": no answer from the broker");
    if (state_->startFailure.empty())
        return;
    const std::string failure = state_->startFailure;
    const bool answeredConnect = state_->connectAnswered;
    lock.unlock();
    failed(failure, answeredConnect);
}

// The client library tells a certificate that did not verify in those words only: the
// diagnosis finds out why.
void MqttSession::failed(std::string failure, bool answeredConnect) const {
    if (state_->access.url.tls && failure.find("certificate verify failed") != std::string::npos)
        if (const std::optional<std::string> problem =
                certificateProblem(state_->access.url.host, state_->access.url.port, state_->trusted))
            failure = *problem;
    throw SetupError("cannot connect to " + brokerText() + ": " +
                     failureWithHint(state_->access, failure, answeredConnect));
}

PublishOutcome MqttSession::publish(const std::string &topic, const std::string &payload, bool retain) {
    std::lock_guard<std::mutex> guard(state_->mutex);
    PublishOutcome outcome;
    const int rc = mosquitto_publish_v5(state_->client, &outcome.mid, topic.c_str(), int(payload.size()),
                                        payload.empty() ? nullptr : payload.data(), 1, retain, nullptr);
    switch (rc) {
    case MOSQ_ERR_SUCCESS: state_->unacknowledged[outcome.mid] = topic; return outcome;
    case MOSQ_ERR_NO_CONN:
    case MOSQ_ERR_CONN_LOST: outcome.mid = 0; return outcome; // the next connection publishes the state anew
    case MOSQ_ERR_OVERSIZE_PACKET:
        outcome.failure = "a message of " + byteCountText(payload.size()) + ", more than the broker's maximum packet size";
        break;
    case MOSQ_ERR_PAYLOAD_SIZE: outcome.failure = "a message of " + byteCountText(payload.size()) + ", more than MQTT allows"; break;
    default: outcome.failure = mosquitto_strerror(rc); break;
    }
    outcome.mid = 0;
    return outcome;
}

int MqttSession::subscribe(const std::vector<std::string> &filters, int qos, Retained retained) {
    std::vector<char *> texts;
    for (const std::string &filter : filters)
        texts.push_back(const_cast<char *>(filter.c_str()));
    int mid = 0;
    const int options = retained == Retained::Without ? MQTT_SUB_OPT_SEND_RETAIN_NEVER : 0;
    std::lock_guard<std::mutex> guard(state_->mutex);
    if (mosquitto_subscribe_multiple(state_->client, &mid, int(texts.size()), texts.data(), qos, options, nullptr) ==
        MOSQ_ERR_SUCCESS)
        state_->subscriptions[mid] = filters;
    return mid;
}

void MqttSession::unsubscribe(const std::string &filter) {
    mosquitto_unsubscribe(state_->client, nullptr, filter.c_str());
}

bool MqttSession::waitUntilDelivered(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(state_->mutex);
    return state_->changed.wait_for(lock, timeout, [this] { return state_->unacknowledged.empty() || !state_->connected; }) &&
           state_->unacknowledged.empty();
}

void MqttSession::disconnect() {
    stopNetwork(true);
}

// With a will, the network thread ends within a loop period; a clean stop then drops what the
// broker sent meanwhile (an echo of the station's own last status: closed unread, the socket
// would reset, and a broker that sees the reset before the DISCONNECT publishes the will) and
// writes the DISCONNECT, after which the library closes the socket. Without one a reset costs
// nothing: the DISCONNECT wakes the network thread from its wait on the socket at once.
void MqttSession::stopNetwork(bool clean) {
    state_->stopping = true;
    const bool guardsWill = clean && state_->hasWill;
    if (clean && !guardsWill)
        mosquitto_disconnect(state_->client);
    {
        std::lock_guard<std::mutex> guard(state_->mutex);
        state_->changed.notify_all();
    }
    if (state_->network.joinable())
        state_->network.join();
    if (!clean || mosquitto_socket(state_->client) < 0)
        return;
    if (!guardsWill) {
        mosquitto_loop_write(state_->client, 1);
        return;
    }
    discardPendingInput(mosquitto_socket(state_->client));
    mosquitto_disconnect(state_->client);
    if (mosquitto_socket(state_->client) >= 0)
        mosquitto_loop_write(state_->client, 1);
}

std::string MqttSession::fallbackReason() const {
    std::lock_guard<std::mutex> guard(state_->mutex);
    return state_->protocolVersion == MQTT_PROTOCOL_V5 ? std::string() : state_->fallbackReason;
}

bool MqttSession::knowsRefusedPublishes() const {
    std::lock_guard<std::mutex> guard(state_->mutex);
    return state_->protocolVersion == MQTT_PROTOCOL_V5;
}

bool MqttSession::isConnected() const {
    std::lock_guard<std::mutex> guard(state_->mutex);
    return state_->connected;
}

std::string MqttSession::brokerText() const { return state_->access.url.text(); }

} // namespace kxsys::lab
