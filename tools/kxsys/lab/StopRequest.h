// A request to stop a long-running command cleanly: Ctrl-C or SIGTERM; on Windows also
// Ctrl-Break and closing the console.
#pragma once

namespace kxsys::lab {

void catchStopRequests();
bool stopRequested();

// Windows ends the process once a console-close handler returns: the command says here that its
// clean stop is done, so that the handler may return.
void stopCompleted();

} // namespace kxsys::lab
