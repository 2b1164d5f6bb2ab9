/*
 * Implements an event as a flag guarded by a mutex, with a condition variable to wake waiters.
 * Setting changes the flag under the mutex before waking anyone, and a wait tests it under the
 * same mutex, so a signal sent between the test and the sleep is not lost. The flag holds no
 * count: setting an event twice before a wait lets one automatic-reset waiter through.
 */
#include "sync/EventObject.h"

#include <cerrno>
#include <ctime>

namespace winapi {
namespace {

class MutexLock {
public:
    explicit MutexLock(pthread_mutex_t &mutex) : mutex_(mutex) { pthread_mutex_lock(&mutex_); }
    ~MutexLock() { pthread_mutex_unlock(&mutex_); }
    MutexLock(const MutexLock &) = delete;
    MutexLock &operator=(const MutexLock &) = delete;

private:
    pthread_mutex_t &mutex_;
};

timespec monotonicDeadline(DWORD milliseconds) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // At 10.7 s, a wait of 1500 ms gives 1,200,000,000 ns here, so the deadline is 10 + 1 + 1 = 12
    // s and 200,000,000 ns. The carry keeps the nanoseconds below one second, as a timed wait
    // requires.
    const long long nanoseconds = now.tv_nsec + static_cast<long long>(milliseconds % 1000) * 1000000LL;
    timespec deadline;
    deadline.tv_sec = now.tv_sec + static_cast<time_t>(milliseconds / 1000) + static_cast<time_t>(nanoseconds / 1000000000LL);
    deadline.tv_nsec = static_cast<long>(nanoseconds % 1000000000LL);
    return deadline;
}

} // namespace

EventObject::EventObject(bool manualReset, bool initialState) : manualReset_(manualReset), state_(initialState) {
    pthread_mutex_init(&mutex_, nullptr);
    pthread_condattr_t attributes;
    pthread_condattr_init(&attributes);
    pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC); // deadlines immune to wall-clock changes
    pthread_cond_init(&signalled_, &attributes);
    pthread_condattr_destroy(&attributes);
}

EventObject::~EventObject() {
    pthread_cond_destroy(&signalled_);
    pthread_mutex_destroy(&mutex_);
}

void EventObject::set() {
    MutexLock lock(mutex_);
    state_ = true;
    if (manualReset_)
        pthread_cond_broadcast(&signalled_);
    else
        pthread_cond_signal(&signalled_);
}

void EventObject::reset() {
    MutexLock lock(mutex_);
    state_ = false;
}

DWORD EventObject::wait(DWORD milliseconds) {
    MutexLock lock(mutex_);
    if (!waitUntilSignalled(milliseconds))
        return WAIT_TIMEOUT;
    // Cleared under the lock that saw the flag set, so no second waiter can take the same signal.
    if (!manualReset_)
        state_ = false;
    return WAIT_OBJECT_0;
}

bool EventObject::waitUntilSignalled(DWORD milliseconds) {
    if (milliseconds == INFINITE) {
        // Waking proves nothing: wake-ups can be spurious, or another waiter may have taken the
        // signal first.
        while (!state_)
            pthread_cond_wait(&signalled_, &mutex_);
        return true;
    }
    const timespec deadline = monotonicDeadline(milliseconds);
    while (!state_) {
        // The flag is read again on timeout, so a signal that arrives just at the deadline still
        // counts.
        if (pthread_cond_timedwait(&signalled_, &mutex_, &deadline) == ETIMEDOUT)
            return state_;
    }
    return true;
}

} // namespace winapi
