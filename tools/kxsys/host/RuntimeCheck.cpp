/*
 * Explains why a runtime library did not serve by loading it, looking up each entry point and then
 * comparing its version with the least one accepted. The entry points come first because the
 * version is obtained by calling one of them. A version that is too old is put down to the device
 * file when that file sets it. If none of these checks finds a fault, the text only states the
 * library's path and version.
 */
#include "host/RuntimeCheck.h"

#include "host/DeviceFile.h"
#include "host/Environment.h"
#include "host/FileSystem.h"
#include "host/ProgramLocation.h"

#include <winapi.h>

#include <cstdint>
#include <cstdio>

#ifdef _WIN32
#include "text/Utf8.h"
#endif

namespace kxsys {
namespace {

#ifdef _WIN32
constexpr const char kRuntimeName[] = "zuvornu.dll";
#else
constexpr const char kRuntimeName[] = "libzuvornu.so";
#endif

constexpr uint32_t kLeastVersion = 0x01B0C000; // 1.11, final, build 0

// The entry points the module binds; one missing makes the runtime unusable.
constexpr const char *kEntryPoints[] = {
    "vornGetCurrentVersion",  "vornCompareVersion",         "vornVersionToString",
    "_memNewUsingCRT",        "_memDelete",                 "vornGetDeviceTree",
    "vornCreateThreadController", "vornDestroyThreadController", "vornThreadBaseDestruct",
};

HMODULE load(const std::string &pathOrName) {
#ifdef _WIN32
    const WideString wide = toWide(pathOrName);
    return LoadLibraryW(reinterpret_cast<const wchar_t *>(wide.c_str()));
#else
    return LoadLibraryA(pathOrName.c_str());
#endif
}

std::string pathOf(HMODULE library) {
#ifdef _WIN32
    wchar_t path[32768];
    const DWORD length = GetModuleFileNameW(library, path, DWORD(sizeof path / sizeof path[0]));
    return length > 0 ? toUtf8(reinterpret_cast<const OLECHAR *>(path), length) : std::string(kRuntimeName);
#else
    char path[4096];
    const DWORD length = GetModuleFileNameA(library, path, DWORD(sizeof path));
    // A path that fills the buffer may be cut short, so the bare library name stands in for it.
    return length > 0 && length < sizeof path ? std::string(path, length) : std::string(kRuntimeName);
#endif
}

std::string versionText(uint32_t version) {
    char text[32];
    // The top byte is the major number, the next four bits the minor and the four after them the
    // update; the low 16 bits are not shown. 0x01B0C000 gives "1.11", and 0x01B2C000 gives
    // "1.11.2".
    const unsigned update = (version >> 16) & 0xF;
    if (update != 0)
        std::snprintf(text, sizeof text, "%u.%u.%u", version >> 24, (version >> 20) & 0xF, update);
    else
        std::snprintf(text, sizeof text, "%u.%u", version >> 24, (version >> 20) & 0xF);
    return text;
}

// The simulated runtime takes its version from the device file when the file gives one: a version
// that is too old is then the file's doing, not the library's.
std::string deviceFileGivingVersion(HMODULE library, uint32_t version) {
    // This export marks the simulated runtime; without it the device file is not considered as the
    // source of the version.
    if (GetProcAddress(library, "vornSimCheckDeviceFile") == nullptr)
        return {};
    const std::string devices = environmentValue(kDevicesVariable);
    // A file that gives no version yields nullopt, which equals no number, so the file is named
    // only when it gives exactly the version found.
    if (devices.empty() || deviceFileVersion(devices) != version)
        return {};
    return devices;
}

std::string hexWord(uint32_t word) {
    // Holds "0x", eight digits and the terminator, which fits any 32-bit value.
    char text[11];
    std::snprintf(text, sizeof text, "0x%08X", unsigned(word));
    return text;
}

std::string faultOf(HMODULE library) {
    const std::string path = pathOf(library);
    for (const char *entry : kEntryPoints)
        if (GetProcAddress(library, entry) == nullptr)
            return "runtime library " + path + " has no entry point " + entry;
    using VersionFn = uint32_t();
    // The version function must stay at the head of the table: another name there would be called
    // here in its place.
    auto *version = reinterpret_cast<VersionFn *>(reinterpret_cast<void *>(GetProcAddress(library, kEntryPoints[0])));
    const uint32_t found = version();
    // Plain number order works because major, minor and update sit from the top bits down: 1.10
    // begins 0x01A and so lies below 0x01B0C000.
    if (found < kLeastVersion) {
        const std::string devices = deviceFileGivingVersion(library, found);
        if (!devices.empty())
            return "device file " + devices + " sets the simulated runtime's version to " + versionText(found) +
                   " (\"version\": \"" + hexWord(found) + "\"); the module needs " + versionText(kLeastVersion) +
                   " or later";
        return "runtime library " + path + " is version " + versionText(found) + "; " + versionText(kLeastVersion) +
               " or later is needed";
    }
    return "runtime library " + path + " is version " + versionText(found);
}

std::string folderOf(const std::string &path) {
    const size_t slash = path.find_last_of("/\\");
    // A bare file name has no folder, and joinPath() then yields the runtime's name alone.
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

} // namespace

std::string runtimeLibraryFault(const std::string &modulePath) {
    const std::string beside = joinPath(folderOf(modulePath), kRuntimeName);
    // A file beside the module settles the answer: if it does not load, that is the fault
    // reported, and the search path is not tried.
    if (pathKind(beside) == PathKind::File) {
        if (HMODULE library = load(beside))
            return faultOf(library);
        return "runtime library " + beside + " cannot be loaded";
    }
    if (HMODULE library = load(kRuntimeName))
        return faultOf(library);
    return beside + " is missing, and the loader's search path holds no " + kRuntimeName;
}

} // namespace kxsys
