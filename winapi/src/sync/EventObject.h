#pragma once
#include <winapi.h>

#include <pthread.h>

namespace winapi {

// A Windows event: signalled or not; an automatically resetting one lets exactly one waiter
// through per signal. Plain pthread primitives, so that ThreadSanitizer follows them.
class EventObject {
public:
    EventObject(bool manualReset, bool initialState);
    ~EventObject();
    EventObject(const EventObject &) = delete;
    EventObject &operator=(const EventObject &) = delete;

    void set();
    void reset();
    // WAIT_OBJECT_0 or WAIT_TIMEOUT.
    DWORD wait(DWORD milliseconds);

private:
    bool waitUntilSignalled(DWORD milliseconds);

    pthread_mutex_t mutex_;
    pthread_cond_t signalled_;
    const bool manualReset_;
    bool state_;
};

} // namespace winapi
