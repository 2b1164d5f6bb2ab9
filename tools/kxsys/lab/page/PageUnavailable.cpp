// The page in a build without it (the 32-bit Windows kxsys.exe, which publishes stations): --serve
// is known, so that the refusal names the build rather than an unknown option.
#include "lab/page/PageOutletKind.h"

#include "KxsysError.h"

namespace kxsys::lab {
namespace {

const CommandOption kServeOption{"--serve", true, R"(
  --serve [ADDR:]PORT
                   the lab as a live page: not in this build
)"};

const std::vector<const CommandOption *> &unavailableOptions() {
    static const std::vector<const CommandOption *> options{&kServeOption};
    return options;
}

LabOutletMaker refuseServe(const Invocation &invocation) {
    if (invocation.has(kServeOption.name))
        throw UsageError("--serve: the lab's page is not in this build", "lab");
    return {};
}

} // namespace

const LabOutletKind pageOutlet{unavailableOptions, refuseServe};

} // namespace kxsys::lab
