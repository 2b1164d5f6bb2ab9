// The module's two entry points: the load-time routine and the one exported factory.
#include <winapi.h>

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
