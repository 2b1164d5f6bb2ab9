#include "expert/WorkerThreadEnd.h"

namespace zu::expert {

WorkerThreadEnd::~WorkerThreadEnd() {
    if (HANDLE thread = thread_.exchange(nullptr))
        CloseHandle(thread);
}

void WorkerThreadEnd::bodyBegins() noexcept {
#ifdef _WIN32
    // Without a handle (the system refused one), threadEnded answers true: destroy waits then.
    if (HANDLE previous = thread_.exchange(OpenThread(SYNCHRONIZE, FALSE, GetCurrentThreadId())))
        CloseHandle(previous);
#endif
}

bool WorkerThreadEnd::threadEnded() noexcept {
    try {
        bodyReturned_.wait();
    } catch (...) {
        return true; // the wait failed: the runtime's destroy waits instead, as it always did
    }
    HANDLE thread = thread_.exchange(nullptr);
    if (thread == nullptr)
        return true;
    const bool ended = WaitForSingleObject(thread, kThreadEndGrace) == WAIT_OBJECT_0;
    CloseHandle(thread);
    return ended;
}

} // namespace zu::expert
