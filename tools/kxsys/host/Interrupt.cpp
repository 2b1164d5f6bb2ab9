/*
 * Turns SIGINT and SIGTERM into a flag to be polled; the handler only sets it, and nothing clears
 * it.
 */
#include "host/Interrupt.h"

#include <csignal>

namespace kxsys {
namespace {

volatile std::sig_atomic_t gInterrupted = 0;

void onInterrupt(int) { gInterrupted = 1; }

} // namespace

void catchInterrupt() {
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
}

bool interruptRequested() { return gInterrupted != 0; }

} // namespace kxsys
