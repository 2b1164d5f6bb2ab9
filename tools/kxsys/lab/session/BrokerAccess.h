// How to reach the lab's broker: its address, the credentials and TLS, the keep-alive.
#pragma once

#include "lab/session/BrokerUrl.h"

#include <string>

namespace kxsys::lab {

struct BrokerAccess {
    BrokerUrl url;
    std::string username;     // --username; empty: anonymous
    std::string passwordFile; // --password-file: the password is the file's first line
    std::string caFile;       // --tls-ca; empty: the system's certificates
    std::string certFile;     // --tls-cert, with --tls-key: the client's own certificate
    std::string keyFile;
    int keepaliveSeconds = 30; // --keepalive
};

} // namespace kxsys::lab
