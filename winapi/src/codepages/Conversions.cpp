/*
 * Implements the two Windows string conversions as loops over CodePage. Each one finds the page,
 * checks the arguments and flags, then converts character by character, either writing to the
 * destination or, when that is null, just counting. The return value is the number of units or
 * bytes, the NUL included if the source length was negative; 0 means failure, with the reason in
 * the thread's last error.
 */
#include "codepages/CodePage.h"
#include "errors/LastError.h"

#include <cstring>

using winapi::fail;
using winapi::codepages::CodePage;
using winapi::codepages::findCodePage;

namespace {

// Flags the system accepts. Composition and glyph choices change nothing for these code pages;
// of the rest only MB_ERR_INVALID_CHARS and WC_NO_BEST_FIT_CHARS have an effect here.
constexpr DWORD kMultiByteFlags = 0x0000000Fu; // MB_PRECOMPOSED, MB_COMPOSITE, MB_USEGLYPHCHARS, MB_ERR_INVALID_CHARS
constexpr DWORD kWideCharFlags = 0x000006F0u;  // WC_DISCARDNS ... WC_ERR_INVALID_CHARS, WC_COMPOSITECHECK, WC_NO_BEST_FIT_CHARS
constexpr int kFailed = 0;

size_t byteLength(LPCSTR text) { return std::strlen(text); }

size_t unitLength(LPCWSTR text) {
    size_t units = 0;
    while (text[units] != 0)
        ++units;
    return units;
}

// A negative length means NUL-terminated, the NUL included.
template <class Char, class Length> size_t sourceLength(const Char *source, int length, Length measure) {
    // The text "AB" with length -1 gives 3, so the NUL is converted and counted like the other
    // characters.
    return length < 0 ? measure(source) + 1 : static_cast<size_t>(length);
}

// A null destination asks for the size and must come with length 0. A destination equal to the
// source is refused: in MultiByteToWideChar the first unit written would already overwrite the
// second source byte.
bool badArguments(const void *source, int sourceLength, const void *destination, int destinationLength) {
    return source == nullptr || sourceLength == 0 || destinationLength < 0 ||
           (destinationLength > 0 && destination == nullptr) || (destination != nullptr && destination == source);
}

// The substitute for a unit without a character: the caller's default character (two bytes when
// it starts with a lead byte), else the code page's '?'.
CodePage::Encoded defaultCharacter(const CodePage &page, LPCSTR defaultChar) {
    CodePage::Encoded result{{'?', 0}, 1, false};
    if (defaultChar == nullptr)
        return result;
    result.bytes[0] = static_cast<uint8_t>(defaultChar[0]);
    // A lead byte followed by the NUL stays a single byte, so the terminator is not taken for its
    // second half.
    if (page.isLeadByte(result.bytes[0]) && defaultChar[1] != '\0') {
        result.bytes[1] = static_cast<uint8_t>(defaultChar[1]);
        result.length = 2;
    }
    return result;
}

} // namespace

extern "C" {

UINT GetACP(void) { return winapi::codepages::systemCodePage(); }

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR source, int sourceBytes, LPWSTR destination,
                        int destinationUnits) {
    const CodePage *page = findCodePage(codePage);
    if (page == nullptr || badArguments(source, sourceBytes, destination, destinationUnits))
        return fail(ERROR_INVALID_PARAMETER, kFailed);
    if ((flags & ~kMultiByteFlags) != 0)
        return fail(ERROR_INVALID_FLAGS, kFailed);
    const bool strict = (flags & MB_ERR_INVALID_CHARS) != 0;
    const auto *bytes = reinterpret_cast<const uint8_t *>(source);
    const size_t length = sourceLength(source, sourceBytes, byteLength);
    size_t written = 0;
    for (size_t at = 0; at < length;) {
        // The shortcut gives what decode would. decode is told how many bytes remain and takes two
        // only if two are there, so `at` never passes `length`.
        const CodePage::Decoded decoded = page->decodesToItself(bytes[at])
                                              ? CodePage::Decoded{static_cast<char16_t>(bytes[at]), 1, true}
                                              : page->decode(bytes + at, length - at);
        // Units written before the refused byte stay in the destination.
        if (strict && !decoded.valid)
            return fail(ERROR_NO_UNICODE_TRANSLATION, kFailed);
        at += decoded.consumed;
        if (destination != nullptr) {
            // Checked per unit, so three units fill a buffer of three and a fourth fails.
            if (written == static_cast<size_t>(destinationUnits))
                return fail(ERROR_INSUFFICIENT_BUFFER, kFailed);
            destination[written] = decoded.unit;
        }
        ++written;
    }
    return static_cast<int>(written);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR source, int sourceUnits, LPSTR destination,
                        int destinationBytes, LPCSTR defaultChar, LPBOOL usedDefaultChar) {
    const CodePage *page = findCodePage(codePage);
    if (page == nullptr || badArguments(source, sourceUnits, destination, destinationBytes))
        return fail(ERROR_INVALID_PARAMETER, kFailed);
    if ((flags & ~kWideCharFlags) != 0)
        return fail(ERROR_INVALID_FLAGS, kFailed);
    const bool bestFit = (flags & WC_NO_BEST_FIT_CHARS) == 0;
    const CodePage::Encoded substitute = defaultCharacter(*page, defaultChar);
    const size_t length = sourceLength(source, sourceUnits, unitLength);
    bool usedDefault = false;
    size_t written = 0;
    for (size_t at = 0; at < length; ++at) {
        CodePage::Encoded encoded = page->encode(source[at]);
        // A best fit allowed by the flags is kept and does not count as use of the default
        // character.
        if (encoded.length == 0 || (!encoded.exact && !bestFit)) {
            encoded = substitute;
            usedDefault = true;
        }
        if (destination != nullptr) {
            // The whole character must fit: with 3 bytes written and room for 4, a two-byte one
            // fails and no half of it is copied.
            if (written + encoded.length > static_cast<size_t>(destinationBytes))
                return fail(ERROR_INSUFFICIENT_BUFFER, kFailed);
            std::memcpy(destination + written, encoded.bytes, encoded.length);
        }
        written += encoded.length;
    }
    // Reached on success alone; a failed call leaves the caller's flag as it was.
    if (usedDefaultChar != nullptr)
        *usedDefaultChar = usedDefault ? TRUE : FALSE;
    return static_cast<int>(written);
}

} // extern "C"
