#include "lab/LabOptions.h"

#include "KxsysError.h"
#include "lab/LabTopics.h"
#include "lab/StationName.h"

#include <functional>
#include <map>
#include <optional>

namespace kxsys::lab {
namespace {

// One option: whether it takes a value, and what it does with it.
struct OptionRule {
    bool takesValue;
    std::function<void(const std::string &value)> apply;
};

using OptionTable = std::map<std::string, OptionRule>;

void parseWith(const OptionTable &table, const std::vector<std::string> &arguments) {
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        if (argument.size() < 2 || argument[0] != '-')
            throw UsageError("unexpected argument '" + argument + "'");
        const size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        const auto rule = table.find(name);
        if (rule == table.end())
            throw UsageError("unknown option '" + name + "'");
        if (!rule->second.takesValue) {
            if (equals != std::string::npos)
                throw UsageError("option " + name + " takes no value");
            rule->second.apply({});
            continue;
        }
        std::string value;
        if (equals != std::string::npos)
            value = argument.substr(equals + 1);
        else if (i + 1 < arguments.size())
            value = arguments[++i];
        if (value.empty())
            throw UsageError("option " + name + " needs a value");
        rule->second.apply(value);
    }
}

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

// The options both commands share: the broker, the credentials, TLS and the root.
void addBrokerOptions(OptionTable &table, std::optional<std::string> &url, BrokerAccess &access, std::string &root) {
    table["--broker"] = {true, [&url](const std::string &v) { url = v; }};
    table["--username"] = {true, [&access](const std::string &v) { access.username = v; }};
    table["--password-file"] = {true, [&access](const std::string &v) { access.passwordFile = v; }};
    table["--tls-ca"] = {true, [&access](const std::string &v) { access.caFile = v; }};
    table["--tls-cert"] = {true, [&access](const std::string &v) { access.certFile = v; }};
    table["--tls-key"] = {true, [&access](const std::string &v) { access.keyFile = v; }};
    table["--root"] = {true, [&root](const std::string &v) { root = v; }};
}

void checkBrokerOptions(const std::optional<std::string> &url, BrokerAccess &access, std::string &root) {
    if (!url)
        throw UsageError("--broker URL is needed (mqtt://HOST[:PORT] or mqtts://HOST[:PORT])");
    access.url = parseBrokerUrl(*url);
    if (!access.passwordFile.empty() && access.username.empty())
        throw UsageError("--password-file belongs with --username");
    if (access.certFile.empty() != access.keyFile.empty())
        throw UsageError("--tls-cert and --tls-key go together");
    if (!access.url.tls && (!access.caFile.empty() || !access.certFile.empty()))
        throw UsageError("the TLS options need an mqtts:// broker");
    if (root.empty())
        root = kDefaultRoot;
    if (!isRootTopic(root))
        throw UsageError("--root '" + root + "' is not a topic (levels separated by '/', no '+' or '#')");
}

[[noreturn]] void refuseStation(const std::string &name) {
    throw UsageError("station name '" + name + "': only letters, digits, '.', '_' and '-' may stand in it");
}

} // namespace

PublishOptions parsePublishOptions(const std::vector<std::string> &arguments) {
    PublishOptions options;
    std::optional<std::string> url;
    std::vector<std::string> whereTexts;
    std::optional<std::string> station;
    OptionTable table;
    addBrokerOptions(table, url, options.broker, options.root);
    table["--help"] = {false, [&options](const std::string &) { options.help = true; }};
    table["--station"] = {true, [&station](const std::string &v) { station = v; }};
    table["--where"] = {true, [&whereTexts](const std::string &v) { whereTexts.push_back(v); }};
    table["--devices"] = {true, [&options](const std::string &v) { options.devicesPath = v; }};
    table["--module"] = {true, [&options](const std::string &v) { options.modulePath = v; }};
    table["--keepalive"] = {true, [&options](const std::string &v) { options.broker.keepaliveSeconds = keepaliveSeconds(v); }};
    parseWith(table, arguments);
    if (options.help)
        return options;
    checkBrokerOptions(url, options.broker, options.root);
    options.station = station ? *station : hostStationName();
    if (!isStationName(options.station))
        refuseStation(options.station);
    for (const std::string &text : whereTexts)
        options.where.push_back(parseWhereCondition(text));
    return options;
}

LabOptions parseLabOptions(const std::vector<std::string> &arguments) {
    LabOptions options;
    std::optional<std::string> url;
    std::vector<std::string> whereTexts;
    OptionTable table;
    addBrokerOptions(table, url, options.broker, options.root);
    table["--help"] = {false, [&options](const std::string &) { options.help = true; }};
    table["--station"] = {true, [&options](const std::string &v) { options.station = v; }};
    table["--where"] = {true, [&whereTexts](const std::string &v) { whereTexts.push_back(v); }};
    table["--json"] = {false, [&options](const std::string &) { options.json = true; }};
    table["--csv"] = {false, [&options](const std::string &) { options.csv = true; }};
    table["--watch"] = {false, [&options](const std::string &) { options.watch = true; }};
    table["--keepalive"] = {true, [&options](const std::string &v) { options.broker.keepaliveSeconds = keepaliveSeconds(v); }};
    parseWith(table, arguments);
    if (options.help)
        return options;
    checkBrokerOptions(url, options.broker, options.root);
    if (!options.station.empty() && !isStationName(options.station))
        refuseStation(options.station);
    if (options.json && options.csv)
        throw UsageError("choose one of --json and --csv");
    if (options.csv && options.watch)
        throw UsageError("--csv does not go with --watch (use --json for machine-readable lines)");
    for (const std::string &text : whereTexts) {
        const size_t equals = text.find('=');
        const std::string name = text.substr(0, equals == std::string::npos ? 0 : equals);
        const std::string value = equals == std::string::npos ? std::string() : text.substr(equals + 1);
        if (name == "station") {
            if (!isStationName(value))
                refuseStation(value);
            options.stations.push_back(value);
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

std::string publishHelp() {
    return "kxsys publish --broker URL [options]\n"
           "  Publishes this station's devices to the lab's MQTT broker until Ctrl-C or SIGTERM:\n"
           "  ROOT/STATION/status (retained; offline by the connection's will when the station dies),\n"
           "  ROOT/STATION/devices/ITEM (retained, one per present device) and ROOT/STATION/events.\n"
           "  URL: mqtt://HOST[:PORT] (1883) or mqtts://HOST[:PORT] (8883)\n"
           "  --station NAME           the station's name (default: the host name; letters, digits, . _ -)\n"
           "  --root TOPIC             the lab's root topic (default: zuvornsys)\n"
           "  --where NAME=VALUE       publish only the devices that meet every condition\n"
           "  --devices FILE           the device file of the simulated runtime\n"
           "  --module PATH            another build of the module\n"
           "  --username U --password-file FILE   the broker's credentials (the password: the first line)\n"
           "  --tls-ca FILE            the CA that signed the broker's certificate (mqtts)\n"
           "  --tls-cert FILE --tls-key FILE      this station's own certificate (mqtts)\n"
           "  --keepalive SECONDS      the connection's keep-alive period (default: 30)\n";
}

std::string labHelp() {
    return "kxsys lab --broker URL [options]\n"
           "  Shows every station's devices as the lab's broker holds them: the inventory's columns\n"
           "  with the station and its state in front; with --watch, arrivals, removals and stations\n"
           "  going online and offline as they come, until Ctrl-C.\n"
           "  --root TOPIC             the lab's root topic (default: zuvornsys)\n"
           "  --station NAME           one station only\n"
           "  --where NAME=VALUE       an inventory column, a tag name, station or state (online, offline, unknown)\n"
           "  --json | --csv           as for inventory; --watch --json prints one JSON object a line\n"
           "  --watch                  print the changes as they come\n"
           "  --username U --password-file FILE, --tls-ca FILE, --tls-cert FILE --tls-key FILE,\n"
           "  --keepalive SECONDS      as for publish\n";
}

} // namespace kxsys::lab
