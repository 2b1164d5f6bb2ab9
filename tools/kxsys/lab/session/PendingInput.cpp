#include "lab/session/PendingInput.h"

#ifdef _WIN32
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

#include <cstddef>

namespace kxsys::lab {
namespace {

constexpr size_t kMostBytes = size_t(4) << 20;

} // namespace

void discardPendingInput(int socket) {
    char buffer[4096];
    for (size_t taken = 0; taken < kMostBytes;) {
#ifdef _WIN32
        const int got = recv(static_cast<SOCKET>(socket), buffer, int(sizeof buffer), 0);
#else
        const auto got = recv(socket, buffer, sizeof buffer, MSG_DONTWAIT);
#endif
        if (got <= 0)
            return; // nothing more now, the end of the stream, or an error: the socket closes anyway
        taken += size_t(got);
    }
}

} // namespace kxsys::lab
