/*
 * Decides whether a request may be answered, and holds the security headers sent with the answers.
 * The gate reads the password file once, when it is constructed, and keeps its entries in the form
 * of a client's Authorization header, so that a request needs only a comparison. check() tests the
 * method, then on loopback the Host, then the password, and returns the first refusal. setPort()
 * must be called before requests arrive, because hostAllowed() reads the port.
 */
#include "lab/page/RequestGate.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <fstream>
#include <stdexcept>

namespace kxsys::lab::page {

// No inline script or style, nothing from elsewhere, no framing; the page reads only its own
// origin. No Access-Control-* header: other origins' scripts may not read the answers.
const char *const kPageSecurityHeaders[][2] = {
    {"Content-Security-Policy", "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
                                "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'"},
    {"X-Content-Type-Options", "nosniff"},
    {"X-Frame-Options", "DENY"},
    {"Referrer-Policy", "no-referrer"},
    {"Cache-Control", "no-store"},
};
// Counted here, where the array's size is known; the header declares the array without one.
const size_t kPageSecurityHeaderCount = sizeof kPageSecurityHeaders / sizeof kPageSecurityHeaders[0];

namespace {

std::string base64(const std::string &text) {
    // Base64 makes 4 characters of each 3 bytes or part of them, and EVP_EncodeBlock adds a
    // terminating zero. The 5 bytes of a:bcd need 4 * 2 + 1 = 9, and the resize below leaves 8.
    std::string out(4 * ((text.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(out.data()),
                                       reinterpret_cast<const unsigned char *>(text.data()), static_cast<int>(text.size()));
    out.resize(static_cast<size_t>(length));
    return out;
}

std::vector<std::string> readCredentials(const std::string &path) {
    std::ifstream file(path);
    if (!file)
        throw std::runtime_error("cannot read the page's password file " + path);
    std::vector<std::string> credentials;
    std::string line;
    while (std::getline(file, line)) {
        // Without this, a file with Windows line ends would have the carriage return as part of
        // each password.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line.front() == '#')
            continue;
        // The first colon divides, so ann:a:b is allowed and its password is a:b. A line such as
        // ann: or :pw fails the whole file.
        const size_t colon = line.find(':');
        if (colon == 0 || colon == std::string::npos || colon + 1 == line.size())
            throw std::runtime_error("the page's password file " + path + " has a line that is no USER:PASSWORD");
        credentials.push_back("Basic " + base64(line));
    }
    // To check() an empty list means that no password is asked, so a file of comments alone must
    // fail here.
    if (credentials.empty())
        throw std::runtime_error("the page's password file " + path + " names no USER:PASSWORD");
    return credentials;
}

} // namespace

RequestGate::RequestGate(const ServeSettings &settings)
    : boundHost_(settings.address.host), checkHost_(isLoopbackHost(settings.address.host)),
      port_(settings.address.port) {
    if (!settings.passwordFile.empty())
        credentials_ = readCredentials(settings.passwordFile);
}

bool RequestGate::hostAllowed(const std::string &host) const {
    std::string name = host;
    const size_t colon = host.rfind(':');
    const size_t bracket = host.rfind(']');
    // A colon starts a port only when it comes after the closing bracket, if there is one:
    // [::1]:8080 has the port 8080, while [::1] has none.
    if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket)) {
        if (host.substr(colon + 1) != std::to_string(port_))
            return false;
        name = host.substr(0, colon);
    }
    if (name.size() > 2 && name.front() == '[' && name.back() == ']')
        name = name.substr(1, name.size() - 2);
    return name == "localhost" || name == boundHost_ || name == "127.0.0.1" || name == "::1";
}

bool RequestGate::authorized(const std::string &authorization) const {
    bool match = false;
    // The comparison takes the same time wherever two texts of equal length differ, and the loop
    // does not stop at a match.
    for (const std::string &expected : credentials_)
        if (expected.size() == authorization.size() &&
            CRYPTO_memcmp(expected.data(), authorization.data(), expected.size()) == 0)
            match = true;
    return match;
}

std::optional<GateRefusal> RequestGate::check(const std::string &method, const std::optional<std::string> &host,
                                              const std::optional<std::string> &authorization) const {
    if (method != "GET" && method != "HEAD")
        return GateRefusal{405, "the page is read-only: GET and HEAD only\n"};
    if (checkHost_ && (!host || !hostAllowed(*host)))
        return GateRefusal{403, "this page answers only to its loopback address\n"};
    if (!credentials_.empty() && (!authorization || !authorized(*authorization)))
        return GateRefusal{401, "this page needs its user name and password\n"};
    return std::nullopt;
}

} // namespace kxsys::lab::page
