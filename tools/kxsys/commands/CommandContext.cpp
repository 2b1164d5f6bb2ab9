/*
 * Begins the expert session on the first request and hands the same one to later callers, so a
 * command that never asks for it loads no module.
 */
#include "commands/CommandContext.h"

#include "host/DeviceFile.h"
#include "host/Environment.h"
#include "host/ExpertSession.h"
#include "host/ModuleLibrary.h"

namespace kxsys {

CommandContext::CommandContext(const Invocation &invocation, std::ostream &out, std::ostream &err)
    : invocation(invocation), out(out), err(err) {}

// Defined here because unique_ptr needs the complete ExpertSession to delete it, and the header
// only forward-declares that class.
CommandContext::~CommandContext() = default;

ExpertSession &CommandContext::session() {
    if (!session_) {
        // The runtime library reads its device file from the environment when it is loaded.
        const std::string devices = chooseDeviceFile(invocation.devicesPath);
        // Checked before the environment or the session is touched.
        checkDeviceFile(devices);
        setEnvironmentValue(kDevicesVariable, devices);
        session_ = std::make_unique<ExpertSession>(invocation.modulePath.empty() ? defaultModulePath()
                                                                                  : invocation.modulePath);
    }
    return *session_;
}

} // namespace kxsys
