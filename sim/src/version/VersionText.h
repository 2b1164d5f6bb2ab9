// The runtime's text for a version word, e.g. "16.0f1" or "1.11.2b3".
#pragma once

#include <cstddef>
#include <cstdint>

namespace vornsim {

inline constexpr uint32_t kDefaultVersion = 0x1000C001u;
inline constexpr size_t kVersionTextSize = 16;

// Writes "<major>.<minor>[.<update>]<phase letter><build>" with its NUL into `buffer16`.
void formatVersion(uint32_t word, char *buffer16);

int32_t compareVersions(uint32_t a, uint32_t b);

} // namespace vornsim
