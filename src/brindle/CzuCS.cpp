#include "brindle/CzuCS.h"

#include "runtime/RuntimeMemory.h"
#include "tsq/BadAllocation.h"

namespace Brindle {

namespace {

// The record lives in the runtime's memory; without it there is nothing to initialise, and the
// owner's construction fails as out of memory.
CRITICAL_SECTION *newSectionRecord() {
    void *storage = _memNewUsingCRT(sizeof(CRITICAL_SECTION), 0, nullptr);
    if (storage == nullptr)
        throw zu::tsq::BadAllocation();
    return static_cast<CRITICAL_SECTION *>(storage);
}

} // namespace

CzuCS::CzuCS() : section_(newSectionRecord()) { InitializeCriticalSection(section_); }

CzuCS::~CzuCS() {
    DeleteCriticalSection(section_);
    _memDelete(section_);
}

bool CzuCS::lock(int32_t) {
    EnterCriticalSection(section_);
    return true;
}

void CzuCS::unlock() { LeaveCriticalSection(section_); }

} // namespace Brindle
