// Untrusted text (a station's, a topic's, a broker's) as it may reach a terminal: every C0, C1
// and layout control written as \xNN or \uNNNN, a stray byte of invalid UTF-8 as \xNN, so that
// nothing moves the cursor, clears the screen, writes the clipboard or ends a line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kxsys {

// The whole text, escaped ("a\nb" -> "a\x0ab", U+202E -> "\u202e").
std::string terminalText(std::string_view text);

// Escaped and at most maxWidth characters: a longer text is cut and ends in "…" (tables,
// warnings). maxWidth of 1 or more.
std::string terminalText(std::string_view text, size_t maxWidth);

// The width a terminal gives an escaped text: its code points (a continuation byte takes none).
size_t terminalWidth(std::string_view text);

} // namespace kxsys
