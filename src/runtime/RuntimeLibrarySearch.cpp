#include "runtime/RuntimeLibrarySearch.h"

#include "runtime/RuntimeExports.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>

namespace zu::runtime {
namespace {

// Longer paths are left out: the system's ANSI loader takes no more than MAX_PATH on Windows.
constexpr size_t kPathCapacity = 1024;
using PathBuffer = std::array<char, kPathCapacity>;

#ifdef _WIN32
constexpr char kDirectorySeparator = '\\';
constexpr const char kDirectorySeparators[] = "\\/";
#else
constexpr char kDirectorySeparator = '/';
constexpr const char kDirectorySeparators[] = "/";
#endif

// Its address tells the system which module this code is in.
const char kThisModuleMarker = 0;

bool isDirectorySeparator(char c) { return c != '\0' && std::strchr(kDirectorySeparators, c) != nullptr; }

// A library loaded by full path finds its own dependencies beside it and in the safe folders,
// never in the current directory either.
constexpr DWORD kFullPathFlags = LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;

bool joinPath(PathBuffer &out, std::string_view directory, std::string_view name) {
    const bool separated = !directory.empty() && isDirectorySeparator(directory.back());
    const size_t length = directory.size() + (separated ? 0 : 1) + name.size();
    if (directory.empty() || length >= out.size())
        return false;
    char *end = std::copy(directory.begin(), directory.end(), out.data());
    if (!separated)
        *end++ = kDirectorySeparator;
    end = std::copy(name.begin(), name.end(), end);
    *end = '\0';
    return true;
}

HMODULE loadFromFolder(std::string_view directory) {
    PathBuffer path;
    if (!joinPath(path, directory, kRuntimeLibraryName))
        return nullptr;
    return LoadLibraryExA(path.data(), nullptr, kFullPathFlags);
}

HMODULE loadBesideThisModule() {
    HMODULE self = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            &kThisModuleMarker, &self))
        return nullptr;
    PathBuffer file;
    const DWORD length = GetModuleFileNameA(self, file.data(), static_cast<DWORD>(file.size()));
    if (length == 0 || length >= file.size())
        return nullptr;
    const std::string_view path(file.data(), length);
    const size_t slash = path.find_last_of(kDirectorySeparators);
    if (slash == std::string_view::npos)
        return nullptr;
    return loadFromFolder(path.substr(0, slash + 1));
}

HMODULE loadFromSafeDefaultFolders() {
    return LoadLibraryExA(kRuntimeLibraryName, nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
}

HMODULE loadFromPathFolders() {
    const DWORD needed = GetEnvironmentVariableA("PATH", nullptr, 0);
    if (needed == 0)
        return nullptr;
    const std::unique_ptr<char[]> value(new (std::nothrow) char[needed]);
    if (!value)
        return nullptr;
    const DWORD length = GetEnvironmentVariableA("PATH", value.get(), needed);
    if (length == 0 || length >= needed)
        return nullptr;
    HMODULE found = nullptr;
    forEachAbsolutePathEntry(std::string_view(value.get(), length), [&found](std::string_view folder) {
        found = loadFromFolder(folder);
        return found != nullptr;
    });
    return found;
}

} // namespace

bool isAbsoluteDirectory(std::string_view entry) {
#ifdef _WIN32
    const bool drive = entry.size() >= 3 && ((entry[0] | 0x20) >= 'a' && (entry[0] | 0x20) <= 'z') &&
                       entry[1] == ':' && isDirectorySeparator(entry[2]);
    const bool share = entry.size() >= 3 && isDirectorySeparator(entry[0]) && isDirectorySeparator(entry[1]);
    return drive || share;
#else
    return !entry.empty() && entry[0] == '/';
#endif
}

HMODULE loadRuntimeLibrary() noexcept {
    if (HMODULE library = loadBesideThisModule())
        return library;
    if (HMODULE library = loadFromSafeDefaultFolders())
        return library;
    return loadFromPathFolders();
}

} // namespace zu::runtime
