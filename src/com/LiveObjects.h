// How many component objects are alive right now; tests use it to see that nothing leaks.
#pragma once

#include <cstdint>

namespace zu::com {

uint32_t liveObjectCount() noexcept;

namespace detail {
void noteObjectCreated() noexcept;
void noteObjectDestroyed() noexcept;
} // namespace detail

} // namespace zu::com
