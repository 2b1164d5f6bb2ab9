// Worker threads of the runtime library.
#pragma once

#include <cstdint>

class iThread;

class iThreadController {
public:
    virtual void reservedSlot0() = 0;
    // Slot 1: asks the body to end (the module passes 0); the body itself decides when.
    virtual void requestStop(uint32_t argument) = 0;

protected:
    ~iThreadController() = default;
};

struct tThreadControllerParam {
    uint32_t one; // 1
    iThread *thread;
    uint32_t reserved0;
    uint32_t reserved1;
    uint32_t reserved2;
};

class tThreadControllerFactory {
public:
    using tParam = tThreadControllerParam;
    // A controller whose thread runs `param.thread`'s body, or null.
    static iThreadController *create(const tParam &param, int32_t *status);
    // Returns after the body has returned.
    static void destroy(iThreadController *controller, int32_t *status);
};
