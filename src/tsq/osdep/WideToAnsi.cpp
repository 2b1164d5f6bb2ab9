/*
 * Converts 16-bit text with WideCharToMultiByte, either only measuring or writing into the
 * caller's buffer. The encoding name is resolved first, so an unknown one throws even for empty
 * text.
 */
#include "tsq/osdep/WideToAnsi.h"

#include "tsq/osdep/GetCodePageID.h"
#include "tsq/osdep/OSException.h"

namespace zu::tsq::osdep {

namespace {
constexpr const char *kModule = "tsq\\osdep\\WideToAnsi";
constexpr int32_t kMeasureLine = 151;
constexpr int32_t kConvertLine = 178;
} // namespace

uint32_t WideToAnsiMeasure(const WCHAR *first, const WCHAR *last, const char *encodingName) {
    const UINT codePage = GetCodePageID(encodingName);
    // A length of 0 is an error to the system call, so empty text is answered here.
    if (first == last)
        return 0;
    // With both last arguments null, a character the code page lacks becomes the system's default
    // character and the caller is not told.
    const int bytes = WideCharToMultiByte(codePage, 0, first, static_cast<int>(last - first), nullptr, 0,
                                          nullptr, nullptr);
    if (bytes == 0)
        throw exception::withSource(WinError(), kModule, kMeasureLine);
    return static_cast<uint32_t>(bytes);
}

uint32_t WideToAnsi(const WCHAR *first, const WCHAR *last, const char *encodingName, char *destFirst,
                    char *&destLast) {
    const UINT codePage = GetCodePageID(encodingName);
    if (first == last) {
        destLast = destFirst;
        return 0;
    }
    const int bytes = WideCharToMultiByte(codePage, 0, first, static_cast<int>(last - first), destFirst,
                                          static_cast<int>(destLast - destFirst), nullptr, nullptr);
    // A buffer that is too small also ends here; destLast then keeps its old value.
    if (bytes == 0)
        throw exception::withSource(WinError(), kModule, kConvertLine);
    destLast = destFirst + bytes;
    return static_cast<uint32_t>(bytes);
}

} // namespace zu::tsq::osdep
