// The runtime library's own C exports, for programs that link the simulated runtime directly
// (the module itself binds them by name at run time instead).
#pragma once

#include "runtime/RuntimeExports.h"
#include "vornSim.h"

extern "C" {
VORN_SIM_API vornGetCurrentVersionFn vornGetCurrentVersion;
VORN_SIM_API vornCompareVersionFn vornCompareVersion;
VORN_SIM_API vornVersionToStringFn vornVersionToString;
VORN_SIM_API memNewUsingCRTFn _memNewUsingCRT;
VORN_SIM_API memDeleteFn _memDelete;
VORN_SIM_API vornGetDeviceTreeFn vornGetDeviceTree;
VORN_SIM_API vornCreateThreadControllerFn vornCreateThreadController;
VORN_SIM_API vornDestroyThreadControllerFn vornDestroyThreadController;
VORN_SIM_API vornThreadBaseDestructFn vornThreadBaseDestruct;
}
