// The expert's version text, formed from a runtime version word.
#pragma once

#include <cstdint>

#include "tsq/StringBase.h"

namespace zu::expert {

// Final releases read "major.minor" or "major.minor.update"; any other phase is shown as the
// runtime library writes it.
zu::tsq::WideString formVersionText(uint32_t runtimeVersion);

} // namespace zu::expert
