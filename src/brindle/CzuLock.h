// The guarded-section pattern: lock(-1), the work, unlock() only if the lock was taken.
#pragma once

#include "brindle/CzuSyncObject.h"

namespace Brindle {

class CzuLock {
public:
    explicit CzuLock(CzuSyncObject &object) : object_(object), locked_(object.lock(-1)) {}
    CzuLock(const CzuLock &) = delete;
    CzuLock &operator=(const CzuLock &) = delete;
    ~CzuLock() {
        if (locked_)
            object_.unlock();
    }

private:
    CzuSyncObject &object_;
    bool locked_;
};

} // namespace Brindle
