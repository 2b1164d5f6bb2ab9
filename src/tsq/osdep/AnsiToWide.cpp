/*
 * Converts 8-bit text with MultiByteToWideChar, either only measuring or writing into the caller's
 * buffer. Both functions resolve the encoding name before they look at the range, so an unknown
 * name throws even for empty text.
 */
#include "tsq/osdep/AnsiToWide.h"

#include "tsq/osdep/GetCodePageID.h"
#include "tsq/osdep/OSException.h"

namespace zu::tsq::osdep {

namespace {
constexpr const char *kModule = "tsq\\osdep\\AnsiToWide";
constexpr int32_t kMeasureLine = 142;
constexpr int32_t kConvertLine = 173;
} // namespace

uint32_t AnsiToWideMeasure(const char *first, const char *last, const char *encodingName) {
    const UINT codePage = GetCodePageID(encodingName);
    // The system call treats a length of 0 as an error, so empty text has to be answered before
    // it.
    if (first == last)
        return 0;
    const int units = MultiByteToWideChar(codePage, 0, first, static_cast<int>(last - first), nullptr, 0);
    if (units == 0)
        throw exception::withSource(WinError(), kModule, kMeasureLine);
    return static_cast<uint32_t>(units);
}

uint32_t AnsiToWide(const char *first, const char *last, const char *encodingName, WCHAR *destFirst,
                    WCHAR *&destLast) {
    const UINT codePage = GetCodePageID(encodingName);
    if (first == last) {
        destLast = destFirst;
        return 0;
    }
    // On entry destLast marks the end of the buffer. Too little room makes the call return 0,
    // which throws and leaves destLast as it was.
    const int units = MultiByteToWideChar(codePage, 0, first, static_cast<int>(last - first), destFirst,
                                          static_cast<int>(destLast - destFirst));
    if (units == 0)
        throw exception::withSource(WinError(), kModule, kConvertLine);
    destLast = destFirst + units;
    return static_cast<uint32_t>(units);
}

} // namespace zu::tsq::osdep
