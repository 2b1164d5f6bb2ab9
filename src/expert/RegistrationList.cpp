/*
 * Keeps a zero-filled array of record pointers in runtime memory that doubles when full; a failed
 * allocation raises a flag instead of throwing.
 */
#include "expert/RegistrationList.h"

#include <cstring>

#include "runtime/RuntimeMemory.h"

namespace zu::expert {
namespace {

tObserverRegistration **allocateZeroed(uint32_t capacity) noexcept {
    const size_t bytes = size_t(capacity) * sizeof(tObserverRegistration *);
    auto *entries = static_cast<tObserverRegistration **>(_memNewUsingCRT(bytes, 0, nullptr));
    if (entries != nullptr)
        std::memset(entries, 0, bytes);
    return entries;
}

} // namespace

RegistrationList::RegistrationList() noexcept : list_{0, 0, 0, nullptr} {
    list_.entries = allocateZeroed(kInitialCapacity);
    if (list_.entries == nullptr)
        list_.failed = 1;
    else
        list_.capacity = kInitialCapacity;
}

RegistrationList::~RegistrationList() { _memDelete(list_.entries); }

bool RegistrationList::grow() noexcept {
    // A capacity of 0, left by a failed constructor, counts as 1 and grows to 2; otherwise 2
    // becomes 4, then 8.
    const uint32_t capacity = (list_.capacity == 0 ? 1 : list_.capacity) * 2;
    tObserverRegistration **entries = allocateZeroed(capacity);
    if (entries == nullptr) {
        // The old array and its records stay as they were; the flag is not cleared by a later
        // growth that succeeds.
        list_.failed = 1;
        return false;
    }
    if (list_.count != 0)
        std::memcpy(entries, list_.entries, list_.count * sizeof(tObserverRegistration *));
    // Freed only after its pointers are copied; the records themselves are untouched.
    _memDelete(list_.entries);
    list_.entries = entries;
    list_.capacity = capacity;
    return true;
}

void RegistrationList::append(tObserverRegistration *record) noexcept {
    if (list_.count == list_.capacity && !grow())
        return;
    list_.entries[list_.count++] = record;
}

} // namespace zu::expert
