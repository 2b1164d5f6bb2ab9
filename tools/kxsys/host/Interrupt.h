// Ctrl-C and SIGTERM as a request to stop: the watch loop polls it and then shuts down cleanly.
#pragma once

namespace kxsys {

// Installs the handler for SIGINT and SIGTERM (the C runtime's signal(), on both platforms).
void catchInterrupt();

bool interruptRequested();

} // namespace kxsys
