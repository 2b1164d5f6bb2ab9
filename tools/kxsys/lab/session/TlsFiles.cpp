#include "lab/session/TlsFiles.h"

#include "KxsysError.h"
#include "host/ProgramLocation.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

namespace kxsys::lab {
namespace {

constexpr size_t kMostBytes = 1024 * 1024; // far above any certificate chain or key

[[noreturn]] void refuse(const std::string &option, const std::string &path, const std::string &why) {
    throw SetupError(option + " " + path + ": " + why);
}

std::string contentOf(const std::string &option, const std::string &path) {
    struct stat about {};
    if (::stat(path.c_str(), &about) != 0)
        refuse(option, path, std::strerror(errno));
    if (!S_ISREG(about.st_mode))
        refuse(option, path, S_ISDIR(about.st_mode) ? "a folder, not a file" : "not a regular file");
    if (size_t(about.st_size) > kMostBytes)
        refuse(option, path, "a file of " + std::to_string(about.st_size) + " bytes, not a certificate or key");
    std::ifstream file(path, std::ios::binary);
    if (!file)
        refuse(option, path, "cannot be read");
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool isFile(const char *path) {
    struct stat about {};
    return path != nullptr && *path != '\0' && ::stat(path, &about) == 0 && S_ISREG(about.st_mode);
}

bool isFolder(const char *path) {
    struct stat about {};
    return path != nullptr && *path != '\0' && ::stat(path, &about) == 0 && S_ISDIR(about.st_mode);
}

} // namespace

void checkTlsFiles(const BrokerAccess &access) {
    if (!access.caFile.empty() &&
        contentOf("--tls-ca", access.caFile).find("-----BEGIN CERTIFICATE-----") == std::string::npos)
        refuse("--tls-ca", access.caFile, "holds no certificate (PEM, \"-----BEGIN CERTIFICATE-----\")");
    if (!access.certFile.empty() &&
        contentOf("--tls-cert", access.certFile).find("-----BEGIN CERTIFICATE-----") == std::string::npos)
        refuse("--tls-cert", access.certFile, "holds no certificate (PEM, \"-----BEGIN CERTIFICATE-----\")");
    if (!access.keyFile.empty()) {
        const std::string key = contentOf("--tls-key", access.keyFile);
        if (key.find("PRIVATE KEY-----") == std::string::npos)
            refuse("--tls-key", access.keyFile, "holds no private key (PEM, \"-----BEGIN PRIVATE KEY-----\")");
        const bool encrypted = key.find("ENCRYPTED") != std::string::npos;
        if (encrypted && access.keyPasswordFile.empty())
            refuse("--tls-key", access.keyFile,
                   "the key is protected by a passphrase: give it with --tls-key-password-file FILE");
    }
}

SystemCertificates systemCertificates() {
    SystemCertificates found;
    if (isFile(std::getenv("SSL_CERT_FILE")))
        found.file = std::getenv("SSL_CERT_FILE");
    if (isFolder(std::getenv("SSL_CERT_DIR")))
        found.folder = std::getenv("SSL_CERT_DIR");
    if (!found.file.empty() || !found.folder.empty())
        return found;
#ifdef _WIN32
    const std::string beside = joinPath(programDirectory(), "ca-certificates.crt");
    if (isFile(beside.c_str()))
        found.file = beside;
#else
    for (const char *bundle : {"/etc/ssl/certs/ca-certificates.crt", "/etc/pki/tls/certs/ca-bundle.crt",
                               "/etc/ssl/ca-bundle.pem", "/etc/ssl/cert.pem"})
        if (isFile(bundle)) {
            found.file = bundle;
            break;
        }
    if (isFolder("/etc/ssl/certs"))
        found.folder = "/etc/ssl/certs";
#endif
    return found;
}

} // namespace kxsys::lab
