/*
 * Answers a command's questions about its parsed options and begins the expert session the first
 * time one is asked for. A command that never calls session() therefore loads no module and needs
 * no device file.
 */
#include "cli/Command.h"

#include "host/DeviceFile.h"
#include "host/Environment.h"
#include "host/ExpertSession.h"
#include "host/ModuleLibrary.h"

namespace kxsys {

const std::vector<std::string> &Invocation::values(std::string_view option) const {
    // Static because the function returns a reference, which must outlive the call.
    static const std::vector<std::string> kNone;
    const auto found = given.find(option);
    return found == given.end() ? kNone : found->second;
}

std::optional<std::string> Invocation::value(std::string_view option) const {
    const std::vector<std::string> &all = values(option);
    return all.empty() ? std::nullopt : std::optional<std::string>(all.back());
}

CommandContext::CommandContext(const Invocation &invocation, std::ostream &out, std::ostream &err)
    : invocation(invocation), out(out), err(err) {}

// Defined here, where ExpertSession is complete: the header only forward-declares it, and
// unique_ptr needs the full type to delete it.
CommandContext::~CommandContext() = default;

ExpertSession &CommandContext::session() {
    if (!session_) {
        // The runtime library reads its device file from the environment when it is loaded.
        const std::string devices = chooseDeviceFile(invocation.devicesPath);
        // The check and the environment setting both precede the session, since a module already
        // loaded would miss the variable.
        checkDeviceFile(devices);
        setEnvironmentValue(kDevicesVariable, devices);
        session_ = std::make_unique<ExpertSession>(invocation.modulePath.empty() ? defaultModulePath()
                                                                                  : invocation.modulePath);
    }
    return *session_;
}

} // namespace kxsys
