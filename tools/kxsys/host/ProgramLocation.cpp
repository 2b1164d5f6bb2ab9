/*
 * Finds files relative to the running executable: the system gives the program's path,
 * programDirectory() cuts it at the last separator, and companionPath() tries the place beside the
 * program before the installed one. If the program's path is unknown the folder is empty,
 * joinPath() leaves it out, and the names become relative to the current folder.
 */
#include "host/ProgramLocation.h"

#include "host/FileSystem.h"

#include <winapi.h>

#ifdef _WIN32
#include "text/Utf8.h"
#else
#include <climits>
#include <unistd.h>
#endif

namespace kxsys {
namespace {

#ifdef _WIN32
constexpr char kSeparator = '\\';

std::string executablePath() {
    wchar_t path[32768];
    const DWORD length = GetModuleFileNameW(nullptr, path, DWORD(sizeof path / sizeof path[0]));
    // A length equal to the buffer's size means a truncated path, which counts as unknown.
    if (length == 0 || length >= sizeof path / sizeof path[0])
        return {};
    return toUtf8(reinterpret_cast<const OLECHAR *>(path), length);
}
#else
constexpr char kSeparator = '/';

std::string executablePath() {
    char path[PATH_MAX];
    // readlink adds no terminator and truncates silently, so a completely filled buffer is
    // rejected too.
    ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    return length > 0 && static_cast<size_t>(length) < sizeof path ? std::string(path, length) : std::string();
}
#endif

} // namespace

std::string programDirectory() {
    const std::string path = executablePath();
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string joinPath(const std::string &dir, const std::string &name) {
    return dir.empty() ? name : dir + kSeparator + name;
}

bool fileExists(const std::string &path) { return pathKind(path) == PathKind::File; }

std::string companionPath(Companion kind, const std::string &name) {
    const std::string folder = programDirectory();
    const bool isModule = kind == Companion::Module;
    const std::string beside = isModule ? joinPath(folder, name) : joinPath(joinPath(folder, "examples"), name);
    const std::string installedFolder = isModule ? KXSYS_MODULE_FROM_PROGRAM : KXSYS_EXAMPLES_FROM_PROGRAM;
    // Anything found beside the program wins, even a folder of that name; an installed folder of
    // "." leaves no second place to try.
    if (pathKind(beside) != PathKind::Missing || installedFolder == ".")
        return beside;
    const std::string installed = joinPath(joinPath(folder, installedFolder), name);
    return pathKind(installed) == PathKind::Missing ? beside : installed;
}

} // namespace kxsys
