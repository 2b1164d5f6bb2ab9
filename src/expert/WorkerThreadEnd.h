// Whether the worker's thread has ended, once its body returned, so that a host thread destroys
// the controller only when that cannot hang. The runtime's destroy returns after the body has
// returned, and may wait for the thread's end too; on Windows a thread ends through the loader
// lock, which a host thread holds while it is itself on its way out (a thread_local's destructor,
// a TLS callback) or in DllMain. A final release there must not wait for the worker's end: it
// waits only for the body to return, which needs no lock, and leaves a thread that has not ended
// within kThreadEndGrace to be collected later (FinishedControllers.h). Both ways are safe; the
// grace only chooses between collecting the worker now and at the next host call.
#pragma once

#include <atomic>
#include <cstdint>

#include <winapi.h>

#include "tsq/osdep/Event.h"

namespace zu::expert {

class WorkerThreadEnd {
public:
    static constexpr DWORD kThreadEndGrace = 2000; // milliseconds; a worker ends in far less

    // Throws when the event cannot be made.
    WorkerThreadEnd() : bodyReturned_(false, false) {}
    WorkerThreadEnd(const WorkerThreadEnd &) = delete;
    WorkerThreadEnd &operator=(const WorkerThreadEnd &) = delete;
    ~WorkerThreadEnd();

    // On the worker thread: as its body begins, and as the last thing the body does with the
    // expert (not at all when the expert ended on the worker thread: nobody joins that body).
    void bodyBegins() noexcept;
    void bodyReturns() noexcept { bodyReturned_.set(); }

    // On a host thread that asked the body to end: waits for it to return, then answers whether
    // its thread ended within the grace (always true where threads end without a loader lock).
    bool threadEnded() noexcept;

private:
    zu::tsq::osdep::Event bodyReturned_; // resets itself: one set per body, one wait per join
    std::atomic<HANDLE> thread_{nullptr};
};

} // namespace zu::expert
