/*
 * Turns the command line's serving options into checked ServeSettings. pageOptions() lists the
 * options and serveSettings() reads them: without --serve the result is nullopt, and options that
 * do not fit end in a UsageError. The address is parsed first; serveSettingsFault() judges the
 * settings as a whole last.
 */
#include "lab/page/PageOptions.h"

#include "KxsysError.h"

namespace kxsys::lab::page {
namespace {

const CommandOption kServeOption{"--serve", true, R"(
  --serve [ADDR:]PORT
                   serve the lab as a live page and its JSON interface on
                   ADDR (default: 127.0.0.1) and PORT, until Ctrl-C
)"};
const CommandOption kServePasswordFileOption{"--serve-password-file", true, R"(
  --serve-password-file FILE
                   the page asks for a user and password: lines of
                   USER:PASSWORD; off loopback only with --serve-cert
)"};
const CommandOption kServeCertOption{"--serve-cert", true, R"(
  --serve-cert FILE
                   serve the page over TLS with this certificate (PEM)
)"};
const CommandOption kServeKeyOption{"--serve-key", true, R"(
  --serve-key FILE the key of --serve-cert (PEM)
)"};
const CommandOption kServeOpenOption{"--serve-open", false, R"(
  --serve-open     the page is meant to be open to anyone who reaches ADDR
)"};

// An option that was not given becomes empty text, so the settings are filled without a test for
// each.
std::string valueOf(const Invocation &invocation, const CommandOption &option) {
    return invocation.value(option.name).value_or(std::string());
}

} // namespace

const std::vector<const CommandOption *> &pageOptions() {
    // Built on the first call. It holds the addresses of the constants above, which last as long
    // as the program. serveSettings() walks the same list, so an option added here is also refused
    // when --serve is missing.
    static const std::vector<const CommandOption *> options{&kServeOption, &kServePasswordFileOption, &kServeCertOption,
                                                         &kServeKeyOption, &kServeOpenOption};
    return options;
}

std::optional<ServeSettings> serveSettings(const Invocation &invocation) {
    const std::optional<std::string> serve = invocation.value(kServeOption.name);
    if (!serve) {
        for (const CommandOption *option : pageOptions())
            if (invocation.has(option->name))
                throw UsageError(std::string(option->name) + " goes with --serve", "lab");
        return std::nullopt;
    }
    const std::optional<ServeAddress> address = parseServeAddress(*serve);
    if (!address)
        throw UsageError("--serve needs [ADDR:]PORT (PORT from 1 to 65535), not '" + *serve + "'", "lab");
    ServeSettings settings;
    settings.address = *address;
    settings.passwordFile = valueOf(invocation, kServePasswordFileOption);
    settings.certFile = valueOf(invocation, kServeCertOption);
    settings.keyFile = valueOf(invocation, kServeKeyOption);
    settings.open = invocation.has(kServeOpenOption.name);
    // Comes after all five fields are set, since it is given the settings as a whole; the text it
    // returns becomes the usage message.
    if (const std::optional<std::string> fault = serveSettingsFault(settings))
        throw UsageError(*fault, "lab");
    return settings;
}

} // namespace kxsys::lab::page
