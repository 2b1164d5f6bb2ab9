// The runtime library's C entry points, with the objects and records they pass, as this runtime
// declares its side of the binary interface (docs/runtime-interface.md). Programs that link the
// simulated runtime directly use this header; the module binds the same functions by name.
#pragma once

#include "vorn/DeviceNode.h"
#include "vorn/DeviceTree.h"
#include "vorn/Observer.h"
#include "vorn/Registration.h"
#include "vorn/TextBuffer.h"
#include "vorn/ThreadBody.h"
#include "vorn/ThreadController.h"
#include "vornSim.h"

#include <cstddef>
#include <cstdint>

extern "C" {
VORN_SIM_API uint32_t vornGetCurrentVersion();
VORN_SIM_API int32_t vornCompareVersion(uint32_t a, uint32_t b);
VORN_SIM_API void vornVersionToString(uint32_t version, char *buffer16);
VORN_SIM_API void *_memNewUsingCRT(size_t size, uint32_t flags, int32_t *status);
VORN_SIM_API void _memDelete(void *block);
VORN_SIM_API vorn::DeviceTree *vornGetDeviceTree();
VORN_SIM_API vorn::ThreadController *vornCreateThreadController(const vorn::ThreadControllerParam *param,
                                                                int32_t *status);
VORN_SIM_API void vornDestroyThreadController(vorn::ThreadController *controller, int32_t *status);
VORN_SIM_API void vornThreadBaseDestruct(vorn::ThreadBody *body);
}
