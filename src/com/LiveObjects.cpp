/*
 * Keeps one atomic count that creation raises and destruction lowers, so concurrent calls lose no
 * update.
 */
#include "com/LiveObjects.h"

#include <atomic>

namespace zu::com {
namespace {
std::atomic<uint32_t> liveObjects{0};
} // namespace

uint32_t liveObjectCount() noexcept { return liveObjects.load(); }

namespace detail {
void noteObjectCreated() noexcept { liveObjects.fetch_add(1); }
void noteObjectDestroyed() noexcept { liveObjects.fetch_sub(1); }
} // namespace detail

} // namespace zu::com
