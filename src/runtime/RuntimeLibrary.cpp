#include "runtime/RuntimeLibrary.h"

#include "runtime/RuntimeLibrarySearch.h"

#include <atomic>

#include <winapi.h>

namespace zu::runtime {
namespace {

template <class Fn> bool lookUp(HMODULE library, const char *name, Fn *&slot) {
    slot = reinterpret_cast<Fn *>(reinterpret_cast<void *>(GetProcAddress(library, name)));
    return slot != nullptr;
}

bool lookUpAll(HMODULE library, RuntimeFunctions &f) {
    // The chain stops at the first name not found, leaving later slots null; bind() then answers
    // null, so a partly filled table is never handed out.
    return lookUp(library, kGetCurrentVersion, f.getCurrentVersion) &&
           lookUp(library, kCompareVersion, f.compareVersion) &&
           lookUp(library, kVersionToString, f.versionToString) &&
           lookUp(library, kMemNewUsingCRT, f.memNewUsingCRT) &&
           lookUp(library, kMemDelete, f.memDelete) &&
           lookUp(library, kGetDeviceTree, f.getDeviceTree) &&
           lookUp(library, kCreateThreadController, f.createThreadController) &&
           lookUp(library, kDestroyThreadController, f.destroyThreadController) &&
           lookUp(library, kThreadBaseDestruct, f.threadBaseDestruct);
}

// Written once, by the thread whose binding is kept; read once `phase` says bound.
RuntimeFunctions kept;
enum Phase : int { kUnbound, kWriting, kBound };
std::atomic<int> phase{kUnbound};

} // namespace

const RuntimeFunctions *bindRuntime() noexcept {
    if (phase.load(std::memory_order_acquire) == kBound)
        return &kept;
    HMODULE library = loadRuntimeLibrary();
    if (library == nullptr)
        return nullptr;
    RuntimeFunctions found{};
    if (!lookUpAll(library, found)) {
        FreeLibrary(library);
        return nullptr;
    }
    int expected = kUnbound;
    if (phase.compare_exchange_strong(expected, kWriting)) {
        kept = found;
        phase.store(kBound, std::memory_order_release);
        return &kept; // this load stays taken: the binding holds the library
    }
    FreeLibrary(library); // another thread's binding is kept, and its load holds the library
    while (phase.load(std::memory_order_acquire) != kBound) {
        // it is copying nine pointers
    }
    return &kept;
}

} // namespace zu::runtime
