#include "runtime/tSSVersion.h"

#include "runtime/RuntimeLibrary.h"

void tSSVersion::toString(char *buffer16) const {
    buffer16[0] = '\0';
    if (const zu::runtime::RuntimeFunctions *runtime = zu::runtime::binding())
        runtime->versionToString(word_, buffer16);
}

uint32_t vornGetCurrentVersion() {
    const zu::runtime::RuntimeFunctions *runtime = zu::runtime::binding();
    return runtime != nullptr ? runtime->getCurrentVersion() : 0;
}

int32_t vornCompareVersion(uint32_t a, uint32_t b) {
    const zu::runtime::RuntimeFunctions *runtime = zu::runtime::binding();
    return runtime != nullptr ? runtime->compareVersion(a, b) : -1;
}
