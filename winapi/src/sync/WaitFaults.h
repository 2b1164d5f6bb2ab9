#pragma once

namespace winapi {

// True once after winapiFailNextWait: that wait is to fail.
bool takeWaitFault() noexcept;

} // namespace winapi
