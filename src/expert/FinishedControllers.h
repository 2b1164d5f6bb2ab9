// Thread controllers whose body ended its expert on the worker thread itself. The runtime's
// destroy returns only after the body has returned, so the body cannot destroy its own
// controller: it leaves it here as the last thing it does, and a thread that can wait destroys it.
// One place for the whole module, since the expert it belonged to is gone by then.
#pragma once

class iThreadController;

namespace zu::expert {

// From a body on its way out, after it touched its expert for the last time, or from a host
// thread whose join found the body returned but its thread not ended (WorkerThreadEnd.h). A
// controller left before is destroyed here, so that at most one is ever kept.
void keepFinishedController(iThreadController *controller) noexcept;

// From a host thread that may wait for a body to return (creating an expert, advising a sink, an
// expert's final release on a host thread): destroys the controller kept, if any. One still kept
// when the process ends is left to the process's end (the module is pinned by then).
void destroyFinishedController() noexcept;

} // namespace zu::expert
