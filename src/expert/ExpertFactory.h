// createSysApiExpert's work: the runtime version gate, then a new expert.
#pragma once

#include <winapi.h>

#include "kxsys/kxSysInterfaces.h"

namespace zu::expert {

// S_OK with one reference in *out; E_POINTER for a null out; E_FAIL when the runtime library is
// missing, incomplete or older than kMinimumRuntimeVersion; E_OUTOFMEMORY when the expert cannot
// be built. *out is null on every failure.
HRESULT createGatedExpert(IkxSysExpert **out) noexcept;

} // namespace zu::expert
