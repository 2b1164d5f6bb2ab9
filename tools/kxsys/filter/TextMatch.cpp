#include "filter/TextMatch.h"

#include <cstdint>
#include <string>

namespace kxsys {
namespace {

char folded(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// UTF-8 continuation bytes have the form 10xxxxxx. In the pair 0xC3 0xA9, the second gives 0x80
// under the mask, so the character's length is 2.
bool isContinuation(char c) { return (uint8_t(c) & 0xC0) == 0x80; }

// The length of the character that starts at text[at].
size_t characterLength(std::string_view text, size_t at) {
    size_t end = at + 1;
    while (end < text.size() && isContinuation(text[end]))
        ++end;
    return end - at;
}

} // namespace

bool sameTextIgnoringCase(std::string_view a, std::string_view b) {
    // Also keeps the index within b in the loop below.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (folded(a[i]) != folded(b[i]))
            return false;
    return true;
}

// The classic backtracking walk: on a mismatch, the last * takes one more character.
bool wholeTextMatches(std::string_view pattern, std::string_view text) {
    size_t p = 0, t = 0;
    size_t starAt = std::string_view::npos, resumeAt = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            resumeAt = t;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            t += characterLength(text, t);
        } else if (p < pattern.size() && folded(pattern[p]) == folded(text[t])) {
            ++p;
            ++t;
        } else if (starAt != std::string_view::npos) {
            p = starAt + 1;
            resumeAt += characterLength(text, resumeAt);
            t = resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// As grep finds a word: anywhere in the text, unless ^ ties the pattern to its start or $ to its end.
bool patternMatches(std::string_view pattern, std::string_view text) {
    const bool fromStart = !pattern.empty() && pattern.front() == '^';
    if (fromStart)
        pattern.remove_prefix(1);
    const bool toEnd = !pattern.empty() && pattern.back() == '$';
    if (toEnd)
        pattern.remove_suffix(1);
    std::string whole;
    whole.reserve(pattern.size() + 2);
    if (!fromStart)
        whole += '*';
    whole += pattern;
    if (!toEnd)
        whole += '*';
    return wholeTextMatches(whole, text);
}

} // namespace kxsys
