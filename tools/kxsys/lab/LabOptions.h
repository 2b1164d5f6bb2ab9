// The options of `kxsys publish` (one station) and `kxsys lab` (the whole lab), and their reading
// from the command line.
#pragma once

#include "options/Invocation.h"
#include "filter/WhereCondition.h"
#include "lab/BrokerUrl.h"
#include "lab/MessageLimits.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kxsys::lab {

// How to reach the broker, for both commands.
struct BrokerAccess {
    BrokerUrl url;
    std::string username;     // --username; empty: anonymous
    std::string passwordFile; // --password-file: the password is the file's first line
    std::string caFile;       // --tls-ca; empty: the system's certificates
    std::string certFile;     // --tls-cert, with --tls-key: the client's own certificate
    std::string keyFile;
    std::string keyPasswordFile; // --tls-key-password-file: the passphrase of an encrypted key
    int keepaliveSeconds = 30; // --keepalive
    uint32_t maximumPacketSize = 0; // asked of an MQTT 5 broker; 0: none
};

struct PublishOptions {
    BrokerAccess broker;
    std::string station; // --station; default: the host name
    std::string root;    // --root
    std::vector<WhereCondition> where;
};

struct LabOptions {
    BrokerAccess broker;
    std::string root;
    std::string station;               // --station: this station alone
    std::vector<WhereCondition> where; // on the devices
    std::vector<std::string> stations; // --where station=NAME
    std::vector<std::string> states;   // --where state=online|offline|unknown
    MessageLimits limits;              // --max-message
    bool json = false;
    bool csv = false;
    bool watch = false;
};

// The options both commands take: --broker, --root, --station, the credentials, TLS, --keepalive.
const std::vector<const OptionSpec *> &brokerOptions();
extern const OptionSpec kLabCsvOption;
extern const OptionSpec kLabWatchOption;
extern const OptionSpec kLabMaxMessageOption;
extern const OptionSpec kLabWhereOption;

// Both throw UsageError naming the fault.
PublishOptions publishOptions(const Invocation &invocation);
LabOptions labOptions(const Invocation &invocation);

} // namespace kxsys::lab
