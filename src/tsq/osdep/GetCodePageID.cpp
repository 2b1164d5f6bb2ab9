/*
 * Maps an encoding name to a Windows code page by searching a small fixed table.
 */
#include "tsq/osdep/GetCodePageID.h"

#include <cstring>

#include "tsq/Exception.h"

namespace zu::tsq::osdep {

namespace {

struct Encoding {
    const char *name;
    uint32_t codePage;
};

constexpr Encoding kEncodings[] = {
    {"", 0},            // the system's default ANSI code page
    {"US-ASCII", 20127},
    {"cp932", 932},
};

} // namespace

uint32_t GetCodePageID(const char *encodingName) {
    // strcmp needs a real string, so null skips the search and ends in the same exception as an
    // unknown name.
    if (encodingName != nullptr) {
        for (const Encoding &encoding : kEncodings)
            if (std::strcmp(encoding.name, encodingName) == 0)
                return encoding.codePage;
    }
    throw exception::withSource(exception::InvalidLocale(), "tsq\\osdep\\_GetCodePageID", 58);
}

} // namespace zu::tsq::osdep
