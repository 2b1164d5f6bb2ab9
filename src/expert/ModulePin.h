// Keeps the module loaded for the rest of the process.
#pragma once

namespace zu::expert {

// For a thread the module does not own that will still run module code after the module's last
// object is gone (the worker, when the expert is destroyed on it): a host may unload the module as
// soon as its last reference went. Never fails the caller; a pin that cannot be had is forgone.
void pinModuleForTheProcess() noexcept;

} // namespace zu::expert
