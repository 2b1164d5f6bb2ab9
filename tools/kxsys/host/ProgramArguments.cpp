/*
 * Skips the program's name and returns the rest; on Windows, argv serves only when the command
 * line cannot be split.
 */
#include "host/ProgramArguments.h"

#ifdef _WIN32
#include "text/Utf8.h"

#include <shellapi.h>
#endif

namespace kxsys {

std::vector<std::string> programArguments(int argc, char **argv) {
#ifdef _WIN32
    int count = 0;
    LPWSTR *wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide != nullptr) {
        std::vector<std::string> arguments;
        for (int i = 1; i < count; ++i)
            arguments.push_back(toUtf8(reinterpret_cast<const OLECHAR *>(wide[i]), wcslen(wide[i])));
        // CommandLineToArgvW returns one block for the array and its strings, so a single
        // LocalFree releases both.
        LocalFree(wide);
        return arguments;
    }
#endif
    return std::vector<std::string>(argv + 1, argv + argc);
}

} // namespace kxsys
