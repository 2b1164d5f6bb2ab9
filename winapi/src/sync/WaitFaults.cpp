/*
 * Holds a one-shot flag; the exchange reads and clears it together, so a single wait takes it.
 */
#include "sync/WaitFaults.h"

#include <winapi_test.h>

#include <atomic>

namespace winapi {
namespace {
std::atomic<bool> nextWaitFails{false};
} // namespace

bool takeWaitFault() noexcept { return nextWaitFails.exchange(false); }

} // namespace winapi

extern "C" void winapiFailNextWait(void) { winapi::nextWaitFails.store(true); }
