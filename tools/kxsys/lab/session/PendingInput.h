// What the broker sent that nobody will read, taken off a connection about to close: a socket
// closed with unread input ends in a reset, which may reach the broker before it has read the
// last packets (a DISCONNECT: the broker would then publish the will).
#pragma once

namespace kxsys::lab {

// Reads and drops what the socket holds now; never waits (the client library's sockets do not
// block) and reads a bounded amount.
void discardPendingInput(int socket);

} // namespace kxsys::lab
