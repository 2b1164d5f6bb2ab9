// Why the broker's certificate did not verify, in words: the client library says only
// "certificate verify failed". The diagnosis connects once more, takes the certificates the
// broker presents without trusting them, and verifies them as the connection did.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kxsys::lab {

struct TrustedCertificates {
    std::string file;   // a PEM bundle, or empty
    std::string folder; // a hashed folder, or empty
};

// "the broker's certificate is for broker.lab, not 127.0.0.1", "... expired on DATE",
// "... is self-signed", "... is signed by CA, which the trusted certificates do not hold";
// nullopt when the broker cannot be reached again or its certificate verifies.
std::optional<std::string> certificateProblem(const std::string &host, uint16_t port,
                                              const TrustedCertificates &trusted);

} // namespace kxsys::lab
