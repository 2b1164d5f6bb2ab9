// How --where compares texts: letters without regard to case (ASCII letters; other characters
// as they are), and shell-style patterns where * stands for any run of characters and ? for one.
#pragma once

#include <string_view>

namespace kxsys {

bool sameTextIgnoringCase(std::string_view a, std::string_view b);

// Found anywhere in the text, as grep finds a word: a leading ^ ties the pattern to the text's
// start, a trailing $ to its end (^...$ the whole text). * stands for any run of characters, ? for
// one, a UTF-8 sequence counted as one.
bool patternMatches(std::string_view pattern, std::string_view text);

// The whole text must match the pattern, which has no anchors.
bool wholeTextMatches(std::string_view pattern, std::string_view text);

} // namespace kxsys
