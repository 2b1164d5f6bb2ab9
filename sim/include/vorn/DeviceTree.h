// The process-wide device tree as the runtime lays it out: the module calls slots 8 and 9.
#pragma once

#include "vorn/Registration.h"

#include <cstdint>

namespace vorn {

class DeviceTree {
public:
    virtual void reservedSlot0() {}
    virtual void reservedSlot1() {}
    virtual void reservedSlot2() {}
    virtual void reservedSlot3() {}
    virtual void reservedSlot4() {}
    virtual void reservedSlot5() {}
    virtual void reservedSlot6() {}
    virtual void reservedSlot7() {}
    // Slot 8: registers the listed observers and announces every present device to the
    // insertion observers before it returns. `*status` (when given) turns negative on refusal.
    virtual void registerObservers(RegistrationList *list, int32_t *status) = 0;
    // Slot 9: no listed observer is called once it returns.
    virtual void unregisterObservers(RegistrationList *list, int32_t *status) = 0;

protected:
    ~DeviceTree() = default;
};

} // namespace vorn
