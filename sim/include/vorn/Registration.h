// The records in which observers are registered with, and removed from, the device tree: a list
// of pointers to one record per observer.
#pragma once

#include "vorn/Observer.h"

#include <cstdint>

namespace vorn {

inline constexpr uint32_t kObserveInsertions = 2;
inline constexpr uint32_t kObserveRemovals = 1;

struct RegistrationRecord {
    uint32_t kind;      // kObserveInsertions or kObserveRemovals; others are skipped
    uint32_t one;       // 1
    uint32_t zero;      // 0
    uint32_t allBits;   // 0xFFFFFFFF
    Observer *observer;
};

struct RegistrationList {
    uint32_t failed;   // set by the caller when it could not build the list
    uint32_t capacity;
    uint32_t count;
    RegistrationRecord **entries;
};

} // namespace vorn
