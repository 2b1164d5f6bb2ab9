// Status codes as a person reads them: "0x80040375 (no device with that item name)".
#pragma once

#include <winapi.h>

#include <string>
#include <string_view>

namespace kxsys {

// The code in hexadecimal with its meaning; some codes mean something particular to one operation
// (E_FAIL from createSysApiExpert is the runtime library's absence).
std::string statusText(HRESULT status, std::string_view operation = {});

// The meaning alone, or an empty text for a code the host does not know.
std::string statusMeaning(HRESULT status, std::string_view operation = {});

} // namespace kxsys
