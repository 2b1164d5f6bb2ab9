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

// Whether the library can be loaded at all; loads it and lets it go again.
bool isRuntimeLoadable();

// The process-wide binding, made on first use and kept (it holds the library) for the life of
// the process; null when the library is missing or incomplete.
const RuntimeFunctions *boundRuntime();

} // namespace zu::runtime
