// Records by which observers are registered with, and removed from, the device tree.
#pragma once

#include <cstdint>

class iDevObserver;

inline constexpr uint32_t kRegistrationKindInsertion = 2;
inline constexpr uint32_t kRegistrationKindRemoval = 1;

struct tObserverRegistration {
    uint32_t kind;      // kRegistrationKindInsertion or kRegistrationKindRemoval
    uint32_t one;       // 1
    uint32_t zero;      // 0
    uint32_t allBits;   // 0xFFFFFFFF
    iDevObserver *observer;
};

struct tRegistrationList {
    uint32_t failed; // 1 once an allocation for the list failed
    uint32_t capacity;
    uint32_t count;
    tObserverRegistration **entries; // from the runtime allocator
};
