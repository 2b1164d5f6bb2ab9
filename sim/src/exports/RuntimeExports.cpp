// The runtime library's C entry points, as the module binds them.
#include "vornRuntime.h"

#include "Runtime.h"
#include "memory/Allocator.h"
#include "threads/SimThreadController.h"
#include "version/VersionText.h"

#include <new>

using vornsim::Runtime;

namespace {

constexpr int32_t kStatusFailed = -1;

// Callers may pass a null status, so failures are written through here.
void setStatus(int32_t *status, int32_t value) {
    if (status != nullptr)
        *status = value;
}

} // namespace

extern "C" {

uint32_t vornGetCurrentVersion() { return Runtime::instance().version(); }

int32_t vornCompareVersion(uint32_t a, uint32_t b) { return vornsim::compareVersions(a, b); }

void vornVersionToString(uint32_t version, char *buffer16) {
    if (buffer16 != nullptr)
        vornsim::formatVersion(version, buffer16);
}

// The status is written only on failure; after a success it still holds what the caller put there.
// The block must go back through _memDelete, because the pointer lies just past a size header and
// is not what the C allocator returned.
void *_memNewUsingCRT(size_t size, uint32_t, int32_t *status) {
    void *block = vornsim::allocateBlock(size);
    if (block == nullptr)
        setStatus(status, kStatusFailed);
    return block;
}

void _memDelete(void *block) { vornsim::releaseBlock(block); }

vorn::DeviceTree *vornGetDeviceTree() { return &Runtime::instance().tree(); }

vorn::ThreadController *vornCreateThreadController(const vorn::ThreadControllerParam *param, int32_t *status) {
    // A thread that cannot be started throws from the constructor; the catch turns that into the
    // same null and failed status as a refused request.
    try {
        if (param == nullptr || param->body == nullptr || Runtime::instance().refusesThreads()) {
            setStatus(status, kStatusFailed);
            return nullptr;
        }
        return new vornsim::SimThreadController(param->body);
    } catch (...) {
        setStatus(status, kStatusFailed);
        return nullptr;
    }
}

// Blocks until the body has returned, since the destructor joins its thread. A null controller is
// ignored by delete.
void vornDestroyThreadController(vorn::ThreadController *controller, int32_t *) {
    // Only controllers from vornCreateThreadController reach here.
    delete static_cast<vornsim::SimThreadController *>(controller);
}

void vornThreadBaseDestruct(vorn::ThreadBody *) {
    // The base of a thread body owns nothing in this runtime.
}

} // extern "C"
