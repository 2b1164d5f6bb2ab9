/*
 * Checks that a name fits in one topic level, and asks the system for the machine's own name,
 * empty when it gives none.
 */
#include "lab/codec/StationName.h"

#include <cctype>
#include <cstdlib>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace kxsys::lab {

bool isStationName(const std::string &name) {
    if (name.empty() || name.size() > 128)
        return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-')
            return false;
    return true;
}

std::string hostStationName() {
#ifdef _WIN32
    const char *name = std::getenv("COMPUTERNAME");
    return name == nullptr ? std::string() : std::string(name);
#else
    char name[256] = {};
    // The zeroed last byte is kept out of the call, so the text ends there even when the name is
    // cut.
    if (gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
#endif
}

} // namespace kxsys::lab
