// The page's options in a build without the page (the 32-bit Windows kxsys.exe, which publishes
// stations): known, so that the refusal names the build rather than an unknown option.
#include "lab/page/PageOptions.h"

#include "KxsysError.h"

namespace kxsys::lab::page {
namespace {

const OptionSpec kServeOption{"--serve", true, R"(
  --serve [ADDR:]PORT
                   the lab as a live page: not in this build
)"};

} // namespace

const std::vector<const OptionSpec *> &pageOptions() {
    static const std::vector<const OptionSpec *> options{&kServeOption};
    return options;
}

std::optional<ServeSettings> serveSettings(const Invocation &invocation) {
    if (invocation.has(kServeOption.name))
        throw UsageError("--serve: the lab's page is not in this build", "lab");
    return std::nullopt;
}

} // namespace kxsys::lab::page
