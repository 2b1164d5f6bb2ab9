// Where the runtime library is looked for, in order: the folder of this module itself, the
// system's safe default folders (the application's folder, the system folders, folders the host
// added), then each absolute folder on PATH, every one loaded by full path. The current directory
// is never searched, nor are relative or empty PATH entries, which stand for it: a library planted
// there must not get into the host's process. Paths are wide throughout, so that a folder named
// outside the ANSI code page is found like any other.
#pragma once

#include <winapi.h>

#include <string_view>

namespace zu::runtime {

using WidePath = std::basic_string_view<WCHAR>;

// The loaded library, or null when no place has it. Allocates nothing that can fail visibly.
HMODULE loadRuntimeLibrary() noexcept;

// Whether a PATH entry names a folder by absolute path (drive or share on Windows, root on POSIX).
bool isAbsoluteDirectory(WidePath entry);

#ifdef _WIN32
inline constexpr WCHAR kPathListSeparator = L';';
#else
inline constexpr WCHAR kPathListSeparator = u':';
#endif

// Calls `tryFolder(entry)` for each absolute entry of a PATH value, in order, until it answers
// true; answers whether one did.
template <class TryFolder> bool forEachAbsolutePathEntry(WidePath path, TryFolder tryFolder) {
    while (!path.empty()) {
        const size_t end = path.find(kPathListSeparator);
        const WidePath entry = path.substr(0, end);
        if (isAbsoluteDirectory(entry) && tryFolder(entry))
            return true;
        if (end == WidePath::npos)
            break;
        path.remove_prefix(end + 1);
    }
    return false;
}

} // namespace zu::runtime
