/*
 * Builds the exception for a failed Windows call from the thread's last error. The number selects
 * the system's message when the object is made, and is translated through a fixed table when
 * errorCode is asked for.
 */
#include "tsq/osdep/OSException.h"

#include "tsq/osdep/SystemMessage.h"

namespace zu::tsq::osdep {

namespace {

struct ErrorMapping {
    uint32_t osError;
    int32_t errorCode;
};

constexpr ErrorMapping kErrorMappings[] = {
    {0, 0},
    {2, 7},  {3, 7},  {15, 7},
    {4, 11},
    {5, static_cast<int32_t>(0x80070005u)}, // E_ACCESSDENIED
    {6, 1},  {87, 1},
    {8, 2},  {14, 2},
    {11, 23},
    {16, 8}, {19, 8}, {32, 8}, {33, 8},
    {20, 37},
    {23, -508},
    {38, 4},
    {39, 9},
    {80, -98},
};

} // namespace

WinError::WinError() : WinError(GetLastError()) {}

WinError::WinError(uint32_t osError) {
    osError_ = osError;
    const SystemMessage text(osError_);
    // Without a system text, message_ keeps the base's "Unknown error".
    if (text.found())
        message_.assign(text.firstLine(), text.firstLineLength());
}

// Error 32 gives 8, for example, while a number outside the table, such as 1, gives the base's 42.
int32_t WinError::errorCode() const noexcept {
    for (const ErrorMapping &mapping : kErrorMappings)
        if (mapping.osError == osError_)
            return mapping.errorCode;
    return OSException::errorCode();
}

} // namespace zu::tsq::osdep
