/*
 * Walks the UTF-8 bytes once, counting characters by their lead bytes, copying printable text as
 * it stands and writing control characters as visible escapes.
 */
#include "lab/view/TerminalText.h"

#include <cstdio>

namespace kxsys::lab {
namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

} // namespace

std::string terminalText(const std::string &text) {
    std::string shown;
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        // Continuation bytes are not counted, so the cut falls between two characters. A text of
        // exactly 200 characters passes whole; the 201st brings the dots.
        if (!isContinuation(byte) && characters++ == kTerminalTextLimit)
            return shown + "...";
        char escaped[8];
        if (byte < 0x20 || byte == 0x7F) {
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
        } else if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
            // U+0080 to U+009F: C1 controls, which some terminals obey as escape sequences.
            std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned char>(text[i + 1]));
            shown += escaped;
            ++i;
        } else {
            shown += text[i];
        }
    }
    return shown;
}

} // namespace kxsys::lab
