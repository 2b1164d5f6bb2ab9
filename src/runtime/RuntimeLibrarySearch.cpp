/*
 * Tries one place after another for the runtime library and returns the first handle obtained.
 * This module's own folder and the PATH folders go through loadFromFolder(), which builds a full
 * path in a fixed buffer, while the default folders are left to the system's loader. A step that
 * fails for whatever reason answers null, and the search moves on to the next.
 */
#include "runtime/RuntimeLibrarySearch.h"

#include "runtime/RuntimeExports.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>

namespace zu::runtime {
namespace {

// Longer paths are left out: the system's loader takes no more than MAX_PATH units on Windows
// unless the process is made aware of long paths.
constexpr size_t kPathCapacity = 1024;
using PathBuffer = std::array<WCHAR, kPathCapacity>;

#ifdef _WIN32
constexpr WCHAR kDirectorySeparator = L'\\';
constexpr WCHAR kPathVariable[] = L"PATH";
#else
constexpr WCHAR kDirectorySeparator = u'/';
constexpr WCHAR kPathVariable[] = u"PATH";
#endif

// Its address tells the system which module this code is in.
const char kThisModuleMarker = 0;

bool isDirectorySeparator(WCHAR c) {
#ifdef _WIN32
    return c == L'\\' || c == L'/';
#else
    return c == u'/';
#endif
}

// A library loaded by full path finds its own dependencies beside it and in the safe folders,
// never in the current directory either.
constexpr DWORD kFullPathFlags = LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;

bool joinPath(PathBuffer &out, WidePath directory, WidePath name) {
    const bool separated = !directory.empty() && isDirectorySeparator(directory.back());
    // The terminator is not counted, hence the >= below: 1024 units hold a path of at most 1023.
    // On Windows, `C:\lib` with the 11-unit library name gives 6 + 1 + 11 = 18. An empty directory
    // is refused, since the added separator would turn it into the root.
    const size_t length = directory.size() + (separated ? 0 : 1) + name.size();
    if (directory.empty() || length >= out.size())
        return false;
    WCHAR *end = std::copy(directory.begin(), directory.end(), out.data());
    if (!separated)
        *end++ = kDirectorySeparator;
    end = std::copy(name.begin(), name.end(), end);
    *end = 0;
    return true;
}

HMODULE loadFromFolder(WidePath directory) {
    PathBuffer path;
    if (!joinPath(path, directory, kRuntimeLibraryName))
        return nullptr;
    return LoadLibraryExW(path.data(), nullptr, kFullPathFlags);
}

HMODULE loadBesideThisModule() {
    HMODULE self = nullptr;
    // The refcount flag means no reference is taken on this module, so self needs no FreeLibrary.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&kThisModuleMarker), &self))
        return nullptr;
    PathBuffer file;
    const DWORD length = GetModuleFileNameW(self, file.data(), static_cast<DWORD>(file.size()));
    // A path that does not fit is cut and reported as the full buffer size, so that length counts
    // as failure.
    if (length == 0 || length >= file.size())
        return nullptr;
    const WidePath path(file.data(), length);
    const auto slash = std::find_if(path.rbegin(), path.rend(), isDirectorySeparator);
    if (slash == path.rend())
        return nullptr;
    // The distance from rend includes the separator itself: `/opt/m.so` gives 5, hence `/opt/`,
    // and a module in the root still yields `/`.
    return loadFromFolder(path.substr(0, size_t(path.rend() - slash)));
}

HMODULE loadFromSafeDefaultFolders() {
    return LoadLibraryExW(kRuntimeLibraryName, nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
}

HMODULE loadFromPathFolders() {
    const DWORD needed = GetEnvironmentVariableW(kPathVariable, nullptr, 0);
    if (needed == 0)
        return nullptr;
    const std::unique_ptr<WCHAR[]> value(new (std::nothrow) WCHAR[needed]);
    if (!value)
        return nullptr;
    const DWORD length = GetEnvironmentVariableW(kPathVariable, value.get(), needed);
    // The first call counted the terminator, this one does not, so success is below needed; a
    // larger answer means the variable grew in between.
    if (length == 0 || length >= needed)
        return nullptr;
    HMODULE found = nullptr;
    forEachAbsolutePathEntry(WidePath(value.get(), length), [&found](WidePath folder) {
        found = loadFromFolder(folder);
        return found != nullptr;
    });
    return found;
}

} // namespace

bool isAbsoluteDirectory(WidePath entry) {
#ifdef _WIN32
    // Setting bit 0x20 folds ASCII capitals: `C` (0x43) becomes `c` (0x63). The separator is
    // required as well, because `C:lib` is relative to that drive's current directory.
    const WCHAR letter = WCHAR(entry.empty() ? 0 : (entry[0] | 0x20));
    const bool drive = entry.size() >= 3 && letter >= L'a' && letter <= L'z' && entry[1] == L':' &&
                       isDirectorySeparator(entry[2]);
    const bool share = entry.size() >= 3 && isDirectorySeparator(entry[0]) && isDirectorySeparator(entry[1]);
    return drive || share;
#else
    return !entry.empty() && entry[0] == u'/';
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
