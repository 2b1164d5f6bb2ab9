// How to reach the lab's broker: its address, the credentials and TLS, the keep-alive.
#pragma once

#include "lab/session/BrokerUrl.h"

#include <cstdint>
#include <string>

namespace kxsys::lab {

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

} // namespace kxsys::lab
