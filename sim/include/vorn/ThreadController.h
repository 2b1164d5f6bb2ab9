// A worker thread of the runtime, and what it is created from.
#pragma once

#include "vorn/ThreadBody.h"

#include <cstdint>

namespace vorn {

struct ThreadControllerParam {
    uint32_t one; // 1
    ThreadBody *body;
    uint32_t reserved0;
    uint32_t reserved1;
    uint32_t reserved2;
};

// The module calls slot 1.
class ThreadController {
public:
    virtual void reservedSlot0() {}
    // Slot 1: asks the body to end (the module passes 0); the body itself decides when.
    virtual void requestStop(uint32_t argument) = 0;

protected:
    ~ThreadController() = default;
};

} // namespace vorn
