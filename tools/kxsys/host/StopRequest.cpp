#include "host/StopRequest.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <mutex>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#endif

namespace kxsys {
namespace {

volatile std::sig_atomic_t gStopSignalled = 0;
std::atomic<bool> gStopConsole{false};

#ifdef _WIN32

// Manual-reset events: once set, every wait returns at once.
HANDLE gWoken = nullptr;
HANDLE gCompleted = nullptr;

void wake() {
    if (gWoken != nullptr)
        SetEvent(gWoken);
}

// The console's handler runs on a thread of its own, where setting an event is allowed.
BOOL WINAPI onConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    gStopConsole = true;
    wake();
    // A closed console ends the process when this returns: wait (within the system's grace
    // period) for the clean stop.
    if (event == CTRL_CLOSE_EVENT && gCompleted != nullptr)
        WaitForSingleObject(gCompleted, 4000);
    return TRUE;
}

void openEvents() {
    gWoken = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    gCompleted = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

#else

// The self-pipe: a byte written to it (the one thing a signal handler may do) makes it readable
// for good, which is the event every wait polls for.
int gPipe[2] = {-1, -1};

void wake() {
    if (gPipe[1] < 0)
        return;
    const char byte = 1;
    const int saved = errno;
    [[maybe_unused]] const ssize_t written = write(gPipe[1], &byte, 1); // a full pipe is woken already
    errno = saved;
}

void openEvents() {
    if (pipe(gPipe) != 0)
        return;
    for (int end : gPipe)
        fcntl(end, F_SETFD, FD_CLOEXEC);
    fcntl(gPipe[1], F_SETFL, O_NONBLOCK);
}

#endif

void onSignal(int) {
    gStopSignalled = 1;
    wake();
}

void openEventsOnce() {
    static std::once_flag once;
    std::call_once(once, openEvents);
}

} // namespace

void catchStopRequests() {
    openEventsOnce();
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
#ifdef _WIN32
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
#endif
}

void waitForStop(std::optional<StopClock::time_point> deadline) {
    openEventsOnce();
    for (;;) {
        long long milliseconds = -1; // no deadline: wait for good
        if (deadline) {
            milliseconds = std::chrono::ceil<std::chrono::milliseconds>(*deadline - StopClock::now()).count();
            if (milliseconds <= 0)
                return;
        }
#ifdef _WIN32
        const DWORD wait = milliseconds < 0 ? INFINITE : DWORD(std::min<long long>(milliseconds, 0x7FFFFFFF));
        if (gWoken == nullptr || WaitForSingleObject(gWoken, wait) != WAIT_TIMEOUT)
            return;
#else
        if (gPipe[0] < 0)
            return;
        pollfd readable{gPipe[0], POLLIN, 0};
        const int ready = poll(&readable, 1, int(std::min<long long>(milliseconds, 1 << 30)));
        if (ready > 0 || (ready < 0 && errno != EINTR))
            return;
#endif
        // The time is up (checked above), or a signal interrupted the wait.
    }
}

void wakeStopWait() {
    openEventsOnce();
    wake();
}

bool stopRequested() { return gStopSignalled != 0 || gStopConsole; }

void stopCompleted() {
#ifdef _WIN32
    if (gCompleted != nullptr)
        SetEvent(gCompleted);
#endif
}

} // namespace kxsys
