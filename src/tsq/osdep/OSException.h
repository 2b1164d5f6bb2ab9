// Operating-system failures: the system error number and the system's message at the throw.
#pragma once

#include <cstdint>

#include "tsq/Exception.h"
#include "tsq/StringBase.h"

namespace zu::tsq::osdep {

class OSException : public exception::Exception {
public:
    OSException();                                  // "Unknown error", osError 0
    const char *what() const noexcept override;     // the message
    int32_t errorCode() const noexcept override;    // 42
    virtual uint32_t osErrorCode() const noexcept { return osError_; }

protected:
    AnsiString message_;
    uint32_t osError_ = 0;
};

// Captures GetLastError() and its system message; construct it right after the failing call.
class WinError : public OSException {
public:
    WinError();
    int32_t errorCode() const noexcept override;    // mapped from the Windows error number

private:
    // The error number is taken before the message's memory is allocated, which may set it anew.
    explicit WinError(uint32_t osError);
};

} // namespace zu::tsq::osdep
