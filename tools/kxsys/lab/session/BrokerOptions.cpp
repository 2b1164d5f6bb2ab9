/*
 * Turns the command line's broker options into a checked BrokerAccess, root topic and station
 * name. Each option is one constant that holds its name and help text; brokerOptions() lists them
 * for the commands, and the readers look values up by the same constants. Faults in a value or a
 * combination of options are thrown as UsageError before any connection is tried. The password and
 * TLS files are only named here, not opened.
 */
#include "lab/session/BrokerOptions.h"

#include "KxsysError.h"
#include "lab/codec/LabTopics.h"
#include "lab/codec/StationName.h"

namespace kxsys::lab {
namespace {

// The ports in this text repeat kPlainPort and kTlsPort in BrokerUrl.cpp, so change them together.
const CommandOption kBrokerOption{"--broker", true, R"(
  --broker URL     the lab's broker: mqtt://HOST[:PORT] (1883) or
                   mqtts://HOST[:PORT] (TLS, 8883); needed
)"};
// The default shown here is text only; rootTopic() takes the real one from kDefaultRoot.
const CommandOption kRootOption{"--root", true, R"(
  --root TOPIC     the lab's root topic (default: zuvornsys)
)"};
const CommandOption kStationOption{"--station", true, R"(
  --station NAME   the station: letters, digits, '.', '_' and '-'
)"};
const CommandOption kUsernameOption{"--username", true, R"(
  --username USER  the broker's user name
)"};
const CommandOption kPasswordFileOption{"--password-file", true, R"(
  --password-file FILE
                   the password: the file's first line (with --username)
)"};
const CommandOption kTlsCaOption{"--tls-ca", true, R"(
  --tls-ca FILE    the CA certificate the broker's certificate must verify
                   against (mqtts://; default: the system's certificates:
                   SSL_CERT_FILE and SSL_CERT_DIR when set, else the
                   distribution's bundle; on Windows ca-certificates.crt
                   beside kxsys.exe)
)"};
const CommandOption kTlsCertOption{"--tls-cert", true, R"(
  --tls-cert FILE  this client's certificate (with --tls-key)
)"};
const CommandOption kTlsKeyOption{"--tls-key", true, R"(
  --tls-key FILE   the key of --tls-cert
)"};
const CommandOption kTlsKeyPasswordOption{"--tls-key-password-file", true, R"(
  --tls-key-password-file FILE
                   the passphrase of --tls-key: the file's first line (a key
                   with a passphrase is refused without it; never asked for)
)"};
// At the default of 30 the broker waits up to 45 seconds before it reports a dead station. The
// default itself is set in BrokerAccess.
const CommandOption kKeepaliveOption{"--keepalive", true, R"(
  --keepalive SECONDS
                   the connection's keep-alive period (default: 30); the
                   broker tells of a station that died within 1.5 periods,
                   by the broker's clock
)"};

// std::stoi stops at the first character that is no digit, so `used` shows whether the whole text
// was a number: "30s" gives 30 with 2 of 3 characters used and is refused. Empty text passes that
// comparison, 0 against 0, but fails the lower limit, as seconds is still 0. The upper limit is
// the largest value MQTT's two-byte field holds, and the lower one also rules out 0, which would
// turn the keep-alive off.
int keepaliveSeconds(const std::string &text) {
    size_t used = 0;
    int seconds = 0;
    try {
        seconds = std::stoi(text, &used);
    } catch (const std::exception &) {
        used = 0;
    }
    if (used != text.size() || seconds < 5 || seconds > 65535)
        throw UsageError("--keepalive needs a number of seconds from 5 to 65535, not '" + text + "'");
    return seconds;
}

// The fallback stands in only for an option that was not given; one given with an empty value
// yields the empty string. The checks in brokerAccess() therefore treat an empty value like a
// missing option.
std::string valueOr(const Invocation &invocation, const CommandOption &option, std::string fallback = {}) {
    const std::optional<std::string> value = invocation.value(option.name);
    return value ? *value : std::move(fallback);
}

} // namespace

BrokerAccess brokerAccess(const Invocation &invocation) {
    const std::optional<std::string> url = invocation.value(kBrokerOption.name);
    if (!url)
        throw UsageError("--broker URL is needed (mqtt://HOST[:PORT] or mqtts://HOST[:PORT])");
    BrokerAccess access;
    access.url = parseBrokerUrl(*url);
    access.username = valueOr(invocation, kUsernameOption);
    access.passwordFile = valueOr(invocation, kPasswordFileOption);
    access.caFile = valueOr(invocation, kTlsCaOption);
    access.certFile = valueOr(invocation, kTlsCertOption);
    access.keyFile = valueOr(invocation, kTlsKeyOption);
    access.keyPasswordFile = valueOr(invocation, kTlsKeyPasswordOption);
    // Without the option the default from BrokerAccess stays.
    if (const std::optional<std::string> keepalive = invocation.value(kKeepaliveOption.name))
        access.keepaliveSeconds = keepaliveSeconds(*keepalive);
    if (!access.passwordFile.empty() && access.username.empty())
        throw UsageError("--password-file belongs with --username");
    // True when exactly one of the two is given.
    if (access.certFile.empty() != access.keyFile.empty())
        throw UsageError("--tls-cert and --tls-key go together");
    if (!access.keyPasswordFile.empty() && access.keyFile.empty())
        throw UsageError("--tls-key-password-file belongs with --tls-key");
    if (!access.url.tls && (!access.caFile.empty() || !access.certFile.empty()))
        throw UsageError("the TLS options need an mqtts:// broker");
    return access;
}

// The default passes through the same check as a given root.
std::string rootTopic(const Invocation &invocation) {
    const std::string root = valueOr(invocation, kRootOption, kDefaultRoot);
    if (!isRootTopic(root))
        throw UsageError("--root '" + root + "' is not a topic (levels separated by '/', no '+' or '#')");
    return root;
}

std::string checkedStation(const std::string &name) {
    if (!isStationName(name))
        throw UsageError("station name '" + name + "': only letters, digits, '.', '_' and '-' may stand in it");
    return name;
}

// No option gives nullopt, but a malformed name throws instead of counting as absent.
std::optional<std::string> stationOption(const Invocation &invocation) {
    const std::optional<std::string> name = invocation.value(kStationOption.name);
    return name ? std::optional<std::string>(checkedStation(*name)) : std::nullopt;
}

// The pointers stay valid because the constants live as long as the program. A new option needs
// its constant, an entry here and a reader.
const std::vector<const CommandOption *> &brokerOptions() {
    static const std::vector<const CommandOption *> kOptions = {
        &kBrokerOption,       &kRootOption,  &kStationOption,  &kUsernameOption, &kPasswordFileOption,
        &kTlsCaOption,        &kTlsCertOption, &kTlsKeyOption, &kTlsKeyPasswordOption, &kKeepaliveOption};
    return kOptions;
}


} // namespace kxsys::lab
