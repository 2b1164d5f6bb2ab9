// A station's text made fit for a terminal: whatever a station wrote reaches the screen neither
// as a control sequence nor as a line of its own, and never longer than a line.
#pragma once

#include <cstddef>
#include <string>

namespace kxsys::lab {

inline constexpr size_t kTerminalTextLimit = 200; // characters

// Control characters (C0, DEL and C1) as "\xNN" or "\u0085"; cut after kTerminalTextLimit
// characters with "..." added. The text is valid UTF-8 (the JSON parser saw to it).
std::string terminalText(const std::string &text);

} // namespace kxsys::lab
