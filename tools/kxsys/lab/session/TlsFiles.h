// The TLS files of the command line checked before the client library reads them, so that each
// is named by its own error: one that cannot be read, a CA file without a certificate, a key
// protected by a passphrase (never asked for on a terminal: it is read from
// --tls-key-password-file, or the key is refused).
#pragma once

#include "lab/session/BrokerAccess.h"

#include <string>

namespace kxsys::lab {

// Throws SetupError naming the file and the fault.
void checkTlsFiles(const BrokerAccess &access);

// The CA certificates used when --tls-ca is not given: the distribution's bundle (or
// SSL_CERT_FILE and SSL_CERT_DIR when set); on Windows SSL_CERT_FILE, else ca-certificates.crt
// beside kxsys.exe. Empty members for what is not found.
struct SystemCertificates {
    std::string file;
    std::string folder;
};
SystemCertificates systemCertificates();

} // namespace kxsys::lab
