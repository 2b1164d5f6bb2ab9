// How --where compares texts: letters without regard to case (ASCII letters; other characters
// as they are), and shell-style patterns where * stands for any run of characters and ? for one.
#pragma once

#include <string_view>

namespace kxsys {

bool sameTextIgnoringCase(std::string_view a, std::string_view b);

// The whole text must match. ? stands for one character, a UTF-8 sequence counted as one.
bool patternMatches(std::string_view pattern, std::string_view text);

} // namespace kxsys
