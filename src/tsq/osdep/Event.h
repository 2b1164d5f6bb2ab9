// A Windows event object.
#pragma once

#include <cstdint>

#include <winapi.h>

namespace zu::tsq::osdep {

class Event {
public:
    Event(bool manualReset, bool initialState); // throws WinError (tsq\osdep\Event, 25)
    Event(const Event &) = delete;
    Event &operator=(const Event &) = delete;
    ~Event();

    void set();
    // Waits without limit; WAIT_FAILED throws WinError (tsq\osdep\Event, 57), else the result.
    uint32_t wait();

private:
    HANDLE handle_;
};

} // namespace zu::tsq::osdep
