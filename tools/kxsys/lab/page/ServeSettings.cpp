/*
 * Checks the serve settings against each other and returns the first fault found. The rules on
 * options that belong together or exclude each other hold on any address; the others concern only
 * hosts off loopback.
 */
#include "lab/page/ServeSettings.h"

namespace kxsys::lab::page {

std::optional<std::string> serveSettingsFault(const ServeSettings &settings) {
    if (settings.certFile.empty() != settings.keyFile.empty())
        return "--serve-cert and --serve-key go together";
    if (settings.open && !settings.passwordFile.empty())
        return "--serve-open and --serve-password-file exclude each other";
    // On loopback a password needs no TLS, and no password needs no --serve-open.
    if (isLoopbackHost(settings.address.host))
        return std::nullopt;
    if (settings.passwordFile.empty() && !settings.open)
        return "--serve on " + settings.address.host +
               " is reachable from other machines: give --serve-password-file (with --serve-cert and "
               "--serve-key) or --serve-open";
    if (!settings.passwordFile.empty() && settings.certFile.empty())
        return "--serve-password-file off loopback needs TLS (--serve-cert and --serve-key): a password "
               "must not cross the network in plain text";
    return std::nullopt;
}

} // namespace kxsys::lab::page
