#include "host/ProgramLocation.h"

#include <winapi.h>

#include <fstream>

#ifndef _WIN32
#include <climits>
#include <unistd.h>
#endif

namespace kxsys {
namespace {

#ifdef _WIN32
constexpr char kSeparator = '\\';

std::string executablePath() {
    char path[MAX_PATH * 4];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    return length > 0 && length < sizeof path ? std::string(path, length) : std::string();
}
#else
constexpr char kSeparator = '/';

std::string executablePath() {
    char path[PATH_MAX];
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

bool fileExists(const std::string &path) { return std::ifstream(path, std::ios::binary).good(); }

} // namespace kxsys
