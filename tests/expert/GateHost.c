/* A host alone in a folder with a copy of the module and, depending on the case, no runtime
 * library or an incomplete one. Either way the factory must answer E_FAIL with *out null. */
#include "kxsys/zuvornsys.h"

#include <stdio.h>

#ifdef _WIN32
#define MODULE_NAME "zuvornsys.dll"
#else
#define MODULE_NAME "libzuvornsys.so"
#endif

int main(void) {
    HMODULE module = LoadLibraryA(MODULE_NAME);
    createSysApiExpertFn *create;
    IkxSysExpert *expert = (IkxSysExpert *)&module;
    HRESULT result;

    if (module == NULL) {
        fprintf(stderr, "cannot load %s\n", MODULE_NAME);
        return 1;
    }
    create = (createSysApiExpertFn *)(void *)GetProcAddress(module, ZUVORNSYS_FACTORY_NAME);
    if (create == NULL) {
        fprintf(stderr, "no %s in %s\n", ZUVORNSYS_FACTORY_NAME, MODULE_NAME);
        return 1;
    }
    result = create(&expert);
    if (result != E_FAIL || expert != NULL) {
        fprintf(stderr, "expected E_FAIL and null, got 0x%08lx and %p\n", (unsigned long)result, (void *)expert);
        return 1;
    }
    /* Asking again must not find a runtime that was not there the first time. */
    result = create(&expert);
    FreeLibrary(module);
    return result == E_FAIL && expert == NULL ? 0 : 1;
}
