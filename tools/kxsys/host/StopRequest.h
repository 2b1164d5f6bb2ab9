// The one stop of every long-running command: Ctrl-C or SIGTERM; on Windows also Ctrl-Break and
// closing the console. A command waits on it as on an event; another thread ends the wait early
// with wakeStopWait() when the command has a reason of its own to end (a failed write, a refusal).
#pragma once

#include <chrono>
#include <optional>

namespace kxsys {

using StopClock = std::chrono::steady_clock;

// Installs the handlers; once per process is enough, and again is harmless.
void catchStopRequests();

// Blocks, without polling, until a stop is requested, wakeStopWait() is called or the deadline
// passes. Once woken it stays woken: a later wait returns at once.
void waitForStop(std::optional<StopClock::time_point> deadline = std::nullopt);

// From any thread: ends every wait for the stop.
void wakeStopWait();

bool stopRequested();

// Windows ends the process once a console-close handler returns: the command says here that its
// clean stop is done, so that the handler may return.
void stopCompleted();

} // namespace kxsys
