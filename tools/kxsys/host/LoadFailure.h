// Why a library that exists did not load, in words: not a library, built for another
// architecture, or a library it needs missing. The file's own header tells the first two, as
// the loader's bare error number does not.
#pragma once

#include <winapi.h>

#include <string>

namespace kxsys {

// lastError: GetLastError() right after the failed load.
std::string loadFailureReason(const std::string &path, DWORD lastError);

} // namespace kxsys
