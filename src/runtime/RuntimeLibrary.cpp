/*
 * Loads the runtime library and resolves its entry points by name into one static table, which
 * boundRuntime() hands out. The outcome of the first attempt, table or null, stands for the rest
 * of the process.
 */
#include "runtime/RuntimeLibrary.h"

#include "runtime/RuntimeLibrarySearch.h"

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

const RuntimeFunctions *bind() {
    static RuntimeFunctions functions;
    HMODULE library = loadRuntimeLibrary();
    if (library == nullptr)
        return nullptr;
    if (!lookUpAll(library, functions)) {
        FreeLibrary(library);
        return nullptr;
    }
    return &functions; // the handle stays taken: the binding holds the library
}

} // namespace

bool isRuntimeLoadable() {
    HMODULE library = loadRuntimeLibrary();
    if (library == nullptr)
        return false;
    FreeLibrary(library);
    return true;
}

const RuntimeFunctions *boundRuntime() {
    // A function-local static is initialised once even when threads race here; a null result is
    // kept too, and later calls do not try again.
    static const RuntimeFunctions *const binding = bind();
    return binding;
}

} // namespace zu::runtime
