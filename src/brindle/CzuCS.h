// Re-entrant lock over a Windows critical section whose record lives in runtime-allocator storage.
#pragma once

#include <winapi.h>

#include "brindle/CzuSyncObject.h"

namespace Brindle {

class CzuCS : public CzuSyncObject {
public:
    CzuCS(); // throws std::bad_alloc when the record's storage cannot be had
    CzuCS(const CzuCS &) = delete;
    CzuCS &operator=(const CzuCS &) = delete;
    ~CzuCS() override;

    bool lock(int32_t timeout) override; // ignores the timeout; always true
    void unlock() override;

private:
    CRITICAL_SECTION *section_;
};

} // namespace Brindle
