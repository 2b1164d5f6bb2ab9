#include "text/TerminalText.h"

#include "text/ControlCharacters.h"
#include "text/Utf8Scan.h"

#include <cstdio>

namespace kxsys {
namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6"; // U+2026

void appendEscape(std::string &out, const char *format, unsigned value) {
    char text[16]; // room for any unsigned in either format, so the Release build sees no truncation
    std::snprintf(text, sizeof text, format, value);
    out += text;
}

// Appends the escaped form of text until it would exceed maxWidth characters; answers whether
// all of it fitted.
bool appendEscaped(std::string &out, std::string_view text, size_t maxWidth, size_t &width) {
    for (size_t at = 0; at < text.size();) {
        const Utf8Step step = nextCodePoint(text, at);
        const size_t start = out.size();
        if (!step.valid || isC0Control(step.code))
            appendEscape(out, "\\x%02x", unsigned(step.code));
        else if (isC1Control(step.code) || isLayoutControl(step.code))
            appendEscape(out, "\\u%04x", unsigned(step.code));
        else
            out.append(text.substr(at, step.length));
        const size_t added = terminalWidth(std::string_view(out).substr(start));
        if (width + added > maxWidth) {
            out.resize(start);
            return false;
        }
        width += added;
        at += step.length;
    }
    return true;
}

} // namespace

std::string terminalText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t width = 0;
    appendEscaped(out, text, std::string::npos, width);
    return out;
}

std::string terminalText(std::string_view text, size_t maxWidth) {
    std::string out;
    size_t width = 0;
    if (appendEscaped(out, text, maxWidth, width))
        return out;
    // Cut one character earlier, for the ellipsis.
    out.clear();
    width = 0;
    appendEscaped(out, text, maxWidth - 1, width);
    out += kEllipsis;
    return out;
}

size_t terminalWidth(std::string_view text) {
    size_t width = 0;
    for (char c : text)
        width += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return width;
}

} // namespace kxsys
