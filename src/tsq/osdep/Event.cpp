/*
 * Owns one unnamed event from construction to destruction; a finished constructor guarantees the
 * handle that set and wait use unchecked.
 */
#include "tsq/osdep/Event.h"

#include "tsq/osdep/OSException.h"

namespace zu::tsq::osdep {

namespace {
constexpr const char *kModule = "tsq\\osdep\\Event";
constexpr int32_t kCreateLine = 25;
constexpr int32_t kWaitLine = 57;
} // namespace

Event::Event(bool manualReset, bool initialState)
    : handle_(CreateEventA(nullptr, manualReset ? TRUE : FALSE, initialState ? TRUE : FALSE, nullptr)) {
    // CreateEventA reports failure as null, not as INVALID_HANDLE_VALUE.
    if (handle_ == nullptr)
        throw exception::withSource(WinError(), kModule, kCreateLine);
}

Event::~Event() {
    if (handle_ != nullptr)
        CloseHandle(handle_);
    handle_ = nullptr;
}

// With automatic reset this releases a single waiter; with manual reset the event stays signalled.
void Event::set() { SetEvent(handle_); }

uint32_t Event::wait() {
    const DWORD result = WaitForSingleObject(handle_, INFINITE);
    if (result == WAIT_FAILED)
        throw exception::withSource(WinError(), kModule, kWaitLine);
    return result;
}

} // namespace zu::tsq::osdep
