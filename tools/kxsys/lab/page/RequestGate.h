// What every request passes before it is answered: GET or HEAD only, a Host header naming this
// machine when the page is served on loopback (a page on 127.0.0.1 must not answer a foreign name
// that resolves there), and the password when one is asked.
#pragma once

#include "lab/page/ServeSettings.h"

#include <optional>
#include <string>
#include <vector>

namespace kxsys::lab::page {

struct GateRefusal {
    int status;               // 405, 403 or 401
    std::string text;         // the body
};

class RequestGate {
public:
    // Throws std::runtime_error when the password file cannot be read or holds no USER:PASSWORD.
    explicit RequestGate(const ServeSettings &settings);

    // The port the server listens on, once bound (with port 0 asked, the one it was given).
    void setPort(int port) { port_ = port; }

    std::optional<GateRefusal> check(const std::string &method, const std::optional<std::string> &host,
                                     const std::optional<std::string> &authorization) const;

private:
    bool hostAllowed(const std::string &host) const;
    bool authorized(const std::string &authorization) const;

    std::string boundHost_;
    bool checkHost_;
    int port_;
    std::vector<std::string> credentials_; // "Basic BASE64(USER:PASSWORD)", as a client sends it
};

// The response headers every answer carries.
extern const char *const kPageSecurityHeaders[][2];
extern const size_t kPageSecurityHeaderCount;

} // namespace kxsys::lab::page
