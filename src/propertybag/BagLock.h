// The bag's re-entrant lock, its critical section held in the bag object itself: a bag is its
// object and its table's block, nothing more.
#pragma once

#include <winapi.h>

#include "brindle/CzuSyncObject.h"

namespace zu::propertybag {

class BagLock final : public Brindle::CzuSyncObject {
public:
    BagLock() noexcept { InitializeCriticalSection(&section_); }
    BagLock(const BagLock &) = delete;
    BagLock &operator=(const BagLock &) = delete;
    ~BagLock() override { DeleteCriticalSection(&section_); }

    bool lock(int32_t) override { // waits without limit
        EnterCriticalSection(&section_);
        return true;
    }
    void unlock() override { LeaveCriticalSection(&section_); }

private:
    CRITICAL_SECTION section_;
};

} // namespace zu::propertybag
