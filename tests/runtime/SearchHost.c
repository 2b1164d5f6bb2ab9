/* A host that loads the module by full path from wherever it is told, after making the given
 * folder its current directory and the given text its PATH, and calls the factory once.
 * Exit status: 0 when the expert was made, 3 for E_FAIL, 1 for anything else.
 *   runtime_search_host MODULE CURRENT_DIRECTORY PATH_VALUE */
#include "kxsys/zuvornsys.h"

#include <stdio.h>

#ifndef _WIN32
#include <stdlib.h>
#include <unistd.h>
#endif

static int enterDirectory(const char *folder) {
#ifdef _WIN32
    return SetCurrentDirectoryA(folder) ? 0 : -1;
#else
    return chdir(folder);
#endif
}

static int setSearchPath(const char *value) {
#ifdef _WIN32
    return SetEnvironmentVariableA("PATH", value) ? 0 : -1;
#else
    return setenv("PATH", value, 1);
#endif
}

int main(int argc, char **argv) {
    HMODULE module;
    createSysApiExpertFn *create;
    IkxSysExpert *expert = NULL;
    HRESULT result;

    if (argc != 4) {
        fprintf(stderr, "usage: %s MODULE CURRENT_DIRECTORY PATH_VALUE\n", argv[0]);
        return 1;
    }
    if (enterDirectory(argv[2]) != 0 || setSearchPath(argv[3]) != 0) {
        fprintf(stderr, "cannot enter %s or set PATH\n", argv[2]);
        return 1;
    }
    module = LoadLibraryA(argv[1]);
    if (module == NULL) {
        fprintf(stderr, "cannot load %s\n", argv[1]);
        return 1;
    }
    create = (createSysApiExpertFn *)(void *)GetProcAddress(module, ZUVORNSYS_FACTORY_NAME);
    if (create == NULL) {
        fprintf(stderr, "no %s in %s\n", ZUVORNSYS_FACTORY_NAME, argv[1]);
        return 1;
    }
    result = create(&expert);
    printf("0x%08lx\n", (unsigned long)result);
    if (result == S_OK && expert != NULL) {
        expert->lpVtbl->Release(expert);
        return 0;
    }
    return result == E_FAIL && expert == NULL ? 3 : 1;
}
