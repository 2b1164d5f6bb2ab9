// Binding to the runtime library: found in the order of RuntimeLibrarySearch.h (never in the
// current directory), every entry point looked up once. A library that loads but lacks an entry
// point counts as missing.
#pragma once

#include "runtime/RuntimeExports.h"

namespace zu::runtime {

struct RuntimeFunctions {
    vornGetCurrentVersionFn *getCurrentVersion;
    vornCompareVersionFn *compareVersion;
    vornVersionToStringFn *versionToString;
    memNewUsingCRTFn *memNewUsingCRT;
    memDeleteFn *memDelete;
    vornGetDeviceTreeFn *getDeviceTree;
    vornCreateThreadControllerFn *createThreadController;
    vornDestroyThreadControllerFn *destroyThreadController;
    vornThreadBaseDestructFn *threadBaseDestruct;
};

// The check that the library is there and complete, and its binding, in one step: the library is
// loaded and every entry point looked up. The first binding made is kept for the life of the
// process (its load holds the library) and answered from then on without loading again; a missing
// or incomplete library answers null, and the next call looks again.
const RuntimeFunctions *bindRuntime() noexcept;

// The binding the facades of runtime/ call through: the one the expert's factory made before any
// of them can be reached, or, for code reached without the factory (a part tested on its own),
// made now. Null only when the library is missing or incomplete.
inline const RuntimeFunctions *binding() noexcept { return bindRuntime(); }

} // namespace zu::runtime
