/*
 * Turns connection failures into one line of text. lostReason picks the wording from a code or the
 * library's last error line; failureWithHint takes such wording, searches it for known phrases and
 * appends at most one hint in parentheses. The hints therefore depend on the exact words of the
 * messages, including those of the client library: rewording one can silently drop its hint or
 * bring up another.
 */
#include "lab/session/ConnectionErrors.h"

#include "text/TerminalText.h"

#include <mosquitto.h>

namespace kxsys::lab {
namespace {

constexpr size_t kReasonWidth = 300;

bool mentions(const std::string &text, const char *word) { return text.find(word) != std::string::npos; }

} // namespace

std::string lostReason(int code, bool brokerReason, const std::string &lastError) {
    // Here the code is an MQTT reason, not a library error number, so it must not reach the switch
    // below.
    if (brokerReason)
        return std::string("the broker closed it: ") + mosquitto_reason_string(code);
    // The library's own line is more specific than its code, so it wins: the switch runs only when
    // that line is empty.
    if (!lastError.empty())
        return terminalText(lastError, kReasonWidth);
    switch (code) {
    case MOSQ_ERR_SUCCESS:
    case MOSQ_ERR_CONN_LOST: return "the broker or the network closed it";
    case MOSQ_ERR_KEEPALIVE: return "the broker did not answer within the keep-alive period";
    case MOSQ_ERR_PROTOCOL: return "the broker sent a packet that breaks the MQTT protocol";
    case MOSQ_ERR_MALFORMED_PACKET: return "the broker sent a malformed packet";
    case MOSQ_ERR_NOMEM: return "not enough memory for a packet of the broker's";
    case MOSQ_ERR_TLS: return "a TLS error";
    case MOSQ_ERR_UNKNOWN: return "the broker closed it without a reason";
    default: break;
    }
    return terminalText(mosquitto_strerror(code), kReasonWidth);
}

std::string failureWithHint(const BrokerAccess &access, const std::string &failure, bool answeredConnect) {
    const std::string port = std::to_string(access.url.port);
    std::string text = terminalText(failure, kReasonWidth);
    // Matching is case-sensitive; "authori" covers both "authorised" and "authorized".
    const bool refusedUser = mentions(failure, "authori") || mentions(failure, "user name or password") ||
                             mentions(failure, "Bad user");
    if (refusedUser && access.username.empty())
        return text + " (no --username was given)";
    if (refusedUser && access.passwordFile.empty()) // some brokers refuse any user name that has no password
        return text + " (for the user '" + terminalText(access.username, 64) +
               "' without a password: --password-file gives one)";
    // Reached only with both a user name and a password file, since the branches above return
    // otherwise.
    if (refusedUser)
        return text + " (for the user '" + terminalText(access.username, 64) + "')";
    // A broker that checks the will's topic at the connection refuses the connection itself when
    // the user may not write there: the will (a station's status) is the only topic it names.
    if (mentions(failure, "Topic Name invalid") && !access.username.empty())
        return text + " (the will's topic is the only one a connection names: may the user '" +
               terminalText(access.username, 64) + "' write this station's status?)";
    if (access.url.tls && (mentions(failure, "wrong version number") || mentions(failure, "packet length too long") ||
                           mentions(failure, "record layer failure") || mentions(failure, "unexpected eof")))
        return text + " (is " + port + " a plain MQTT port? mqtt:// connects without TLS)";
    // A CONNACK, a refusal or an unresolved host already explains the failure, so a TLS port is
    // suggested only without them.
    if (!access.url.tls && !answeredConnect && !mentions(failure, "refused") && !mentions(failure, "unknown host"))
        return text + " (no MQTT answer: is " + port + " a TLS port? mqtts:// connects with TLS)";
    return text;
}

} // namespace kxsys::lab
