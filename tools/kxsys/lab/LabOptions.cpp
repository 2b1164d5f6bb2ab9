/*
 * Defines the options of the two lab commands and turns a parsed Invocation into PublishOptions or
 * LabOptions. Both readers go through brokerAccess and rootTopic, so the broker, credential and
 * TLS rules are the same for both; labOptions then adds the output form, the size limit and the
 * filters. Rules between options are checked once the options concerned have been read. The first
 * fault found ends the reading with a UsageError, so no half-checked struct is returned.
 */
#include "lab/LabOptions.h"

#include "KxsysError.h"
#include "filter/WhereOption.h"
#include "lab/LabTopics.h"
#include "lab/StationName.h"

namespace kxsys::lab {
namespace {

const OptionSpec kBrokerOption{"--broker", true, R"(
  --broker URL     the lab's broker: mqtt://HOST[:PORT] (1883) or
                   mqtts://HOST[:PORT] (TLS, 8883); needed
)"};
const OptionSpec kRootOption{"--root", true, R"(
  --root TOPIC     the lab's root topic (default: zuvornsys)
)"};
const OptionSpec kStationOption{"--station", true, R"(
  --station NAME   the station: letters, digits, '.', '_' and '-'
)"};
const OptionSpec kUsernameOption{"--username", true, R"(
  --username USER  the broker's user name
)"};
const OptionSpec kPasswordFileOption{"--password-file", true, R"(
  --password-file FILE
                   the password: the file's first line (with --username)
)"};
const OptionSpec kTlsCaOption{"--tls-ca", true, R"(
  --tls-ca FILE    the CA certificate the broker's certificate must verify
                   against (mqtts://; default: the system's certificates:
                   SSL_CERT_FILE and SSL_CERT_DIR when set, else the
                   distribution's bundle; on Windows ca-certificates.crt
                   beside kxsys.exe)
)"};
const OptionSpec kTlsCertOption{"--tls-cert", true, R"(
  --tls-cert FILE  this client's certificate (with --tls-key)
)"};
const OptionSpec kTlsKeyOption{"--tls-key", true, R"(
  --tls-key FILE   the key of --tls-cert
)"};
const OptionSpec kTlsKeyPasswordOption{"--tls-key-password-file", true, R"(
  --tls-key-password-file FILE
                   the passphrase of --tls-key: the file's first line (a key
                   with a passphrase is refused without it; never asked for)
)"};
// The default of 30 is told here but set by BrokerAccess::keepaliveSeconds; the two must stay
// equal. The 1.5 periods are MQTT's own rule for a silent client.
const OptionSpec kKeepaliveOption{"--keepalive", true, R"(
  --keepalive SECONDS
                   the connection's keep-alive period (default: 30); the
                   broker tells of a station that died within 1.5 periods
)"};

// stoi stops at the first character that is no digit and tells in used how far it came, so "30s"
// gives 30 with used at 2 of 3 and is refused. 65535 is the most that MQTT's 16-bit keep-alive
// field holds.
int keepaliveSeconds(const std::string &text) {
    size_t used = 0;
    int seconds = 0;
    try {
        seconds = std::stoi(text, &used);
    } catch (const std::exception &) {
        // Text without a number, or with one too large for int, leaves seconds at 0. That is below
        // 5, so even an empty text, whose length equals used, is refused.
        used = 0;
    }
    if (used != text.size() || seconds < 5 || seconds > 65535)
        throw UsageError("--keepalive needs a number of seconds from 5 to 65535, not '" + text + "'");
    return seconds;
}

// Only a missing value brings the fallback; an empty one is returned as it is.
std::string valueOr(const Invocation &invocation, const OptionSpec &option, std::string fallback = {}) {
    const std::optional<std::string> value = invocation.value(option.name);
    return value ? *value : std::move(fallback);
}

BrokerAccess brokerAccess(const Invocation &invocation) {
    const std::optional<std::string> url = invocation.value(kBrokerOption.name);
    if (!url)
        throw UsageError("--broker URL is needed (mqtt://HOST[:PORT] or mqtts://HOST[:PORT])");
    BrokerAccess access;
    access.url = parseBrokerUrl(*url);
    // From here on an empty string means not given, which is what the checks below test.
    access.username = valueOr(invocation, kUsernameOption);
    access.passwordFile = valueOr(invocation, kPasswordFileOption);
    access.caFile = valueOr(invocation, kTlsCaOption);
    access.certFile = valueOr(invocation, kTlsCertOption);
    access.keyFile = valueOr(invocation, kTlsKeyOption);
    access.keyPasswordFile = valueOr(invocation, kTlsKeyPasswordOption);
    if (const std::optional<std::string> keepalive = invocation.value(kKeepaliveOption.name))
        access.keepaliveSeconds = keepaliveSeconds(*keepalive);
    if (!access.passwordFile.empty() && access.username.empty())
        throw UsageError("--password-file belongs with --username");
    if (access.certFile.empty() != access.keyFile.empty())
        throw UsageError("--tls-cert and --tls-key go together");
    if (!access.keyPasswordFile.empty() && access.keyFile.empty())
        throw UsageError("--tls-key-password-file belongs with --tls-key");
    // Looking at the CA and the certificate is enough: the checks above let a key or its
    // passphrase through only together with a certificate.
    if (!access.url.tls && (!access.caFile.empty() || !access.certFile.empty()))
        throw UsageError("the TLS options need an mqtts:// broker");
    return access;
}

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

} // namespace

// A const at namespace scope is private to its file by default; the extern declarations in
// LabOptions.h give this one and the next three external linkage.
const OptionSpec kLabCsvOption{"--csv", false, R"(
  --csv            print CSV instead of a table
)"};
const OptionSpec kLabWatchOption{"--watch", false, R"(
  --watch          print arrivals, removals and stations going online and
                   offline as they come, one line each, until Ctrl-C
)"};
const OptionSpec kLabMaxMessageOption{"--max-message", true, R"(
  --max-message SIZE
                   skip, with a warning, a message larger than SIZE bytes
                   (K or M after it: 1024 or 1048576 bytes; default: 256K)
)"};
const OptionSpec kLabWhereOption{"--where", true, R"(
  --where NAME=VALUE
                   show only what meets every condition: station=NAME,
                   state=online|offline|unknown, or a device condition as for
                   inventory (a column or a tag name; NAME~=PATTERN too)
)"};

// The list holds addresses, so what it points to must live as long as the program, as these
// namespace-scope constants do.
const std::vector<const OptionSpec *> &brokerOptions() {
    static const std::vector<const OptionSpec *> kOptions = {
        &kBrokerOption,       &kRootOption,  &kStationOption,  &kUsernameOption, &kPasswordFileOption,
        &kTlsCaOption,        &kTlsCertOption, &kTlsKeyOption, &kTlsKeyPasswordOption, &kKeepaliveOption};
    return kOptions;
}

PublishOptions publishOptions(const Invocation &invocation) {
    PublishOptions options;
    options.broker = brokerAccess(invocation);
    options.root = rootTopic(invocation);
    // hostStationName() is called even when --station is given, since arguments are evaluated
    // before the call. The host's name passes the same check, so one that fails it is a usage
    // error until --station names another.
    options.station = checkedStation(valueOr(invocation, kStationOption, hostStationName()));
    options.where = whereConditions(invocation);
    return options;
}

LabOptions labOptions(const Invocation &invocation) {
    LabOptions options;
    options.broker = brokerAccess(invocation);
    options.root = rootTopic(invocation);
    // Without --station the name stays empty: no single station was asked for.
    if (invocation.has(kStationOption.name))
        options.station = checkedStation(valueOr(invocation, kStationOption));
    options.json = invocation.json;
    options.csv = invocation.has(kLabCsvOption.name);
    options.watch = invocation.has(kLabWatchOption.name);
    if (const std::optional<std::string> size = invocation.value(kLabMaxMessageOption.name))
        options.limits.maxBytes = messageBytes(*size);
    // Derived from the limit, so it has to come after --max-message is read. publishOptions leaves
    // the packet size at 0, which asks nothing of the broker.
    options.broker.maximumPacketSize = maximumPacketSize(options.limits);
    if (options.json && options.csv)
        throw UsageError("choose one of --json and --csv");
    if (options.csv && options.watch)
        throw UsageError("--csv does not go with --watch (--json gives one JSON object a line)");
    for (const std::string &text : invocation.values(kLabWhereOption.name)) {
        // The text is split at its first '='. "station=lab-1" gives the name station and the value
        // lab-1. "station~=lab" gives the name "station~", which is neither of the two below, so
        // the whole text goes to parseWhereCondition, as does a text with no '=', whose name stays
        // empty.
        const size_t equals = text.find('=');
        const std::string name = text.substr(0, equals == std::string::npos ? 0 : equals);
        const std::string value = equals == std::string::npos ? std::string() : text.substr(equals + 1);
        if (name == "station") {
            options.stations.push_back(checkedStation(value));
        } else if (name == "state") {
            if (value != "online" && value != "offline" && value != "unknown")
                throw UsageError("--where state: '" + value + "' is not online, offline or unknown");
            options.states.push_back(value);
        } else {
            options.where.push_back(parseWhereCondition(text));
        }
    }
    return options;
}

} // namespace kxsys::lab
