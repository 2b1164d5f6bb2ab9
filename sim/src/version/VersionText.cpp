#include "version/VersionText.h"

#include <cstdio>

namespace vornsim {

void formatVersion(uint32_t word, char *buffer16) {
    static constexpr char phaseLetters[] = {'d', 'a', 'b', 'f'};
    const unsigned major = word >> 24, minor = (word >> 20) & 0xFu, update = (word >> 16) & 0xFu;
    const char phase = phaseLetters[(word >> 14) & 0x3u];
    const unsigned build = word & 0x3FFFu;
    if (update != 0)
        std::snprintf(buffer16, kVersionTextSize, "%u.%u.%u%c%u", major, minor, update, phase, build);
    else
        std::snprintf(buffer16, kVersionTextSize, "%u.%u%c%u", major, minor, phase, build);
}

// The fields sit from most to least significant in the word, so the word's order is theirs.
int32_t compareVersions(uint32_t a, uint32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

} // namespace vornsim
