#include "library/LibrarySearch.h"

#include <winapi.h>

#include <climits>
#include <unistd.h>

namespace winapi {
namespace {

constexpr unsigned kApplicationDirectoryFlags = LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;
constexpr unsigned kSystemFlags = LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;
constexpr unsigned kSearchFlags = kApplicationDirectoryFlags | kSystemFlags | LOAD_LIBRARY_SEARCH_USER_DIRS |
                                  LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR;

std::string currentDirectory() {
    char path[PATH_MAX];
    return getcwd(path, sizeof path) != nullptr ? std::string(path) : std::string();
}

// The path with its "." segments and repeated slashes left out, which name the same folder
// whatever the links on the way; ".." is kept, since the system resolves it through them.
std::string withoutDotSegments(const std::string &path) {
    std::string out;
    size_t at = 0;
    while (at < path.size()) {
        size_t end = path.find('/', at);
        if (end == std::string::npos)
            end = path.size();
        const std::string segment = path.substr(at, end - at);
        if (!segment.empty() && segment != ".")
            out += "/" + segment;
        at = end + 1;
    }
    return out.empty() ? std::string("/") : out;
}

// `path` from the root: relative ones from the current directory; empty when that cannot be read.
std::string fullPath(const std::string &path) {
    if (!path.empty() && path[0] == '/')
        return withoutDotSegments(path);
    const std::string directory = currentDirectory();
    return directory.empty() ? std::string() : withoutDotSegments(directory + "/" + path);
}

} // namespace

std::string executablePath() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    return length > 0 && static_cast<size_t>(length) < sizeof path ? std::string(path, static_cast<size_t>(length))
                                                                   : std::string();
}

std::string executableDirectory() {
    const std::string path = executablePath();
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

LibrarySearch searchForPlainLoad() { return {true, true, true}; }

LibrarySearch searchForFlags(unsigned flags) {
    if ((flags & kSearchFlags) == 0)
        return searchForPlainLoad();
    return {(flags & kApplicationDirectoryFlags) != 0, (flags & kSystemFlags) != 0, false};
}

std::vector<std::string> candidatePaths(const std::string &name, const LibrarySearch &search) {
    if (name.find('/') != std::string::npos) {
        const std::string path = fullPath(name);
        return path.empty() ? std::vector<std::string>{} : std::vector<std::string>{path};
    }
    std::vector<std::string> paths;
    // Tried by path: dlopen called from here would search this library's run path, not the executable's.
    if (search.applicationDirectory) {
        const std::string directory = executableDirectory();
        if (!directory.empty())
            paths.push_back(directory + "/" + name);
    }
    if (search.systemSearch)
        paths.push_back(name);
    if (search.currentDirectory) {
        const std::string directory = currentDirectory();
        if (!directory.empty())
            paths.push_back(directory + "/" + name);
    }
    return paths;
}

} // namespace winapi
