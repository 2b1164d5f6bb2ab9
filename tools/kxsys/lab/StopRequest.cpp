#include "lab/StopRequest.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

namespace kxsys::lab {
namespace {

volatile std::sig_atomic_t gStopSignalled = 0;
std::atomic<bool> gStopConsole{false};
std::atomic<bool> gCompleted{false};

void onSignal(int) { gStopSignalled = 1; }

#ifdef _WIN32
BOOL WINAPI onConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    gStopConsole = true;
    // A closed console ends the process when this returns: wait (within the system's grace
    // period) for the clean stop.
    if (event == CTRL_CLOSE_EVENT)
        for (int i = 0; i < 400 && !gCompleted; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return TRUE;
}
#endif

} // namespace

void catchStopRequests() {
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
#ifdef _WIN32
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
#endif
}

bool stopRequested() { return gStopSignalled != 0 || gStopConsole; }

void stopCompleted() { gCompleted = true; }

} // namespace kxsys::lab
