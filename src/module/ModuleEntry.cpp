// The module's entry points: the load-time routine, the factory, and the question a host asks
// before it unloads the module.
#include <winapi.h>

#include "com/LiveObjects.h"
#include "expert/ExpertFactory.h"
#include "kxsys/zuvornsys.h"

#ifdef _WIN32
// Creates nothing; per-thread notifications are of no use to this module.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH)
        DisableThreadLibraryCalls(instance);
    return TRUE;
}
#define ZU_EXPORT
#else
#define ZU_EXPORT __attribute__((visibility("default")))
#endif

extern "C" ZU_EXPORT HRESULT STDAPICALLTYPE createSysApiExpert(IkxSysExpert **out) {
    return zu::expert::createGatedExpert(out);
}

// Every object handed out (expert, bag, enumerator) runs module code until its last Release, so
// the host may unload the module only once none lives. A module cannot keep itself loaded for
// them: the Release that dropped its own last load reference would return into unmapped code.
// A worker thread still on its way out holds a load reference of its own (ModuleReference.h).
extern "C" ZU_EXPORT HRESULT STDAPICALLTYPE DllCanUnloadNow() {
    return zu::com::liveObjectCount() == 0 ? S_OK : S_FALSE;
}
