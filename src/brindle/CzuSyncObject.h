// Abstract lock object.
#pragma once

#include <cstdint>

namespace Brindle {

class CzuSyncObject {
public:
    virtual ~CzuSyncObject() = default;
    virtual void setOption(bool option) { option_ = option; }
    // False means the lock was not taken, so the caller must not call unlock for it.
    virtual bool lock(int32_t timeout) = 0;
    virtual void unlock() = 0;

protected:
    bool option_ = false;
};

} // namespace Brindle
