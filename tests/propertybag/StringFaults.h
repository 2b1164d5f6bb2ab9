// The system-string allocator's fault switch in both builds: SysAllocString, SysAllocStringLen
// and SysReAllocString let the next `after` calls succeed, then fail `count` (0xFFFFFFFF: all that
// follow); (0, 0) switches failures off. Natively the stand-in's own switch; on Windows this
// program's imports of the three functions, redirected to wrappers that fail on command.
#pragma once

#include <cstdint>

namespace bagtest {

void failStringAllocations(uint32_t after, uint32_t count);

} // namespace bagtest
