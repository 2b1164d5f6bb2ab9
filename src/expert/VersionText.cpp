/*
 * Turns a runtime version word into wide text through one small buffer, formatting final versions
 * here and leaving other phases to the runtime.
 */
#include "expert/VersionText.h"

#include <cstdio>

#include "runtime/tSSVersion.h"

namespace zu::expert {

zu::tsq::WideString formVersionText(uint32_t runtimeVersion) {
    const tSSVersion version(runtimeVersion);
    // Final 9.2 with update 0 reads "9.2", with update 1 "9.2.1"; snprintf cuts at 15 characters.
    char text[16] = {};
    if (!version.isFinal())
        version.toString(text);
    else if (version.update() != 0)
        std::snprintf(text, sizeof text, "%u.%u.%u", unsigned(version.major()), unsigned(version.minor()),
                      unsigned(version.update()));
    else
        std::snprintf(text, sizeof text, "%u.%u", unsigned(version.major()), unsigned(version.minor()));
    text[sizeof text - 1] = '\0'; // the runtime's text is trusted no further than its buffer
    return zu::tsq::WideString(text);
}

} // namespace zu::expert
