/*
 * Loads a library by its UTF-8 path and keeps the handle until destruction; each fault becomes a
 * SetupError that names the path. The kind of path is tested before the load so that a missing
 * file or a folder gets a plainer message than the loader's.
 */
#include "host/ModuleLibrary.h"

#include "KxsysError.h"
#include "host/FileSystem.h"
#include "host/LoadFailure.h"
#include "host/ProgramLocation.h"

#ifdef _WIN32
#include "text/Utf8.h"
#endif

namespace kxsys {

namespace {

HMODULE load(const std::string &path) {
#ifdef _WIN32
    const WideString wide = toWide(path);
    return LoadLibraryW(reinterpret_cast<const wchar_t *>(wide.c_str()));
#else
    return LoadLibraryA(path.c_str());
#endif
}

} // namespace

ModuleLibrary::ModuleLibrary(const std::string &path) : path_(path) {
    switch (pathKind(path)) {
    case PathKind::Missing: throw SetupError("module not found: " + path);
    case PathKind::Folder: throw SetupError("module " + path + " is a folder, not a library");
    case PathKind::File: break;
    }
    handle_ = load(path);
    if (handle_ == nullptr) {
        // Taken before the message is built, since later calls can overwrite the last error.
        const DWORD error = GetLastError();
        throw SetupError("module cannot be loaded: " + path + ": " + loadFailureReason(path, error));
    }
}

// A constructor that throws leaves no object to destroy, so the handle is not null here.
ModuleLibrary::~ModuleLibrary() { FreeLibrary(handle_); }

FARPROC ModuleLibrary::address(const char *name) const {
    FARPROC found = GetProcAddress(handle_, name);
    if (found == nullptr)
        throw SetupError("module " + path_ + " has no export " + name);
    return found;
}

std::string defaultModulePath() {
#ifdef _WIN32
    return companionPath(Companion::Module, "zuvornsys.dll");
#else
    return companionPath(Companion::Module, "libzuvornsys.so");
#endif
}

} // namespace kxsys
