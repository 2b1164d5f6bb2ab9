// The process-wide device tree of the runtime library.
#pragma once

#include <cstdint>

struct tRegistrationList;

class iDeviceTree {
public:
    static iDeviceTree *getDeviceTree();

    virtual void reservedSlot0() = 0;
    virtual void reservedSlot1() = 0;
    virtual void reservedSlot2() = 0;
    virtual void reservedSlot3() = 0;
    virtual void reservedSlot4() = 0;
    virtual void reservedSlot5() = 0;
    virtual void reservedSlot6() = 0;
    virtual void reservedSlot7() = 0;
    // Slot 8: registers the listed observers; every present device is announced to the
    // insertion observers before it returns. `*status` (preset to 0) turns negative on refusal.
    virtual void registerObservers(tRegistrationList *list, int32_t *status) = 0;
    // Slot 9: no listed observer is called once it returns.
    virtual void unregisterObservers(tRegistrationList *list, int32_t *status) = 0;

protected:
    ~iDeviceTree() = default;
};
