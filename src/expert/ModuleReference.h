// References to this module of the module's own, for a worker thread that runs module code while
// no host call is in progress: a host may unload the module as soon as its last reference to an
// expert went, and the expert outlives that on the worker for the length of a sink call. Each
// worker holds one from its start until a host thread destroyed its controller.
#pragma once

namespace zu::expert {

// Raises the module's load count; false when that cannot be had.
bool takeModuleReference() noexcept;
// Lowers it again, for one taken before; only from a thread that runs no module code afterwards
// unless the module is held otherwise (a host inside a call holds it).
void dropModuleReference() noexcept;

} // namespace zu::expert
