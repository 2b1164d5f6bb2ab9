/* A host that loads the module by its wide path from wherever it is told, after making the given
 * folder its current directory and the given text its PATH, and calls the factory once; given a
 * fourth folder, it makes that the current directory between loading the module and calling it.
 * Exit status: 0 when the expert was made, 3 for E_FAIL, 1 for anything else.
 *   runtime_search_host MODULE CURRENT_DIRECTORY PATH_VALUE [DIRECTORY_AFTER_LOADING]
 * The module's path may be relative and may name folders outside the ANSI code page (UTF-8 on
 * POSIX, the wide command line on Windows). */
#include "kxsys/zuvornsys.h"

#include <stdio.h>

#ifdef _WIN32
#include <wchar.h>
typedef wchar_t HostChar;
#else
#include <locale.h>
#include <stdlib.h>
#include <string.h>
#include <uchar.h>
#include <unistd.h>
typedef char HostChar;
#endif

enum { kPathUnits = 4096 };

#ifdef _WIN32
static int enterDirectory(const HostChar *folder) { return SetCurrentDirectoryW(folder) ? 0 : -1; }
static int setSearchPath(const HostChar *value) { return SetEnvironmentVariableW(L"PATH", value) ? 0 : -1; }
static int toWide(const HostChar *text, WCHAR *out) {
    if (wcslen(text) >= kPathUnits)
        return -1;
    wcscpy(out, text);
    return 0;
}
#else
static int enterDirectory(const HostChar *folder) { return chdir(folder); }
static int setSearchPath(const HostChar *value) { return setenv("PATH", value, 1); }
/* UTF-8 to the 16-bit units of the stand-in's wide forms. */
static int toWide(const HostChar *text, WCHAR *out) {
    mbstate_t state;
    size_t used = 0, left = strlen(text);
    memset(&state, 0, sizeof state);
    if (setlocale(LC_CTYPE, "C.UTF-8") == NULL)
        return -1;
    while (used + 2 < kPathUnits) {
        char16_t unit;
        const size_t taken = mbrtoc16(&unit, text, left + 1, &state); /* the NUL ends it */
        if (taken == 0) {
            out[used] = 0;
            return 0;
        }
        if (taken == (size_t)-1 || taken == (size_t)-2)
            return -1;
        out[used++] = unit;
        if (taken != (size_t)-3) {
            text += taken;
            left -= taken;
        }
    }
    return -1;
}
#endif

static int run(int argc, HostChar **argv) {
    WCHAR modulePath[kPathUnits];
    HMODULE module;
    createSysApiExpertFn *create;
    IkxSysExpert *expert = NULL;
    HRESULT result;

    if (argc != 4 && argc != 5) {
        fprintf(stderr, "usage: runtime_search_host MODULE CURRENT_DIRECTORY PATH_VALUE [DIRECTORY_AFTER_LOADING]\n");
        return 1;
    }
    if (toWide(argv[1], modulePath) != 0 || enterDirectory(argv[2]) != 0 || setSearchPath(argv[3]) != 0) {
        fprintf(stderr, "cannot read the module's path, enter the directory or set PATH\n");
        return 1;
    }
    module = LoadLibraryW(modulePath);
    if (module == NULL) {
        fprintf(stderr, "cannot load the module (error %lu)\n", (unsigned long)GetLastError());
        return 1;
    }
    if (argc == 5 && enterDirectory(argv[4]) != 0) {
        fprintf(stderr, "cannot enter the directory after loading\n");
        return 1;
    }
    create = (createSysApiExpertFn *)(void *)GetProcAddress(module, ZUVORNSYS_FACTORY_NAME);
    if (create == NULL) {
        fprintf(stderr, "no %s in the module\n", ZUVORNSYS_FACTORY_NAME);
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

#ifdef _WIN32
int wmain(int argc, wchar_t **argv) { return run(argc, argv); }
#else
int main(int argc, char **argv) { return run(argc, argv); }
#endif
