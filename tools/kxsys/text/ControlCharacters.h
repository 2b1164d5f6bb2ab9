// The characters that steer a terminal or a text's direction rather than show: text from a
// station shows them escaped, never raw.
#pragma once

namespace kxsys {

// C0 (U+0000..U+001F) and DEL.
inline bool isC0Control(char32_t c) { return c < 0x20 || c == 0x7F; }

// C1 (U+0080..U+009F): U+009B alone starts an escape sequence on many terminals.
inline bool isC1Control(char32_t c) { return c >= 0x80 && c <= 0x9F; }

// The bidirectional marks, embeddings, overrides and isolates, and the line and paragraph
// separators, which reorder or break what follows them.
inline bool isLayoutControl(char32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

} // namespace kxsys
