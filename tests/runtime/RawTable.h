// Calling an object by slot number through its table, as a runtime built by another compiler
// does: the table is the object's first word, each entry a function taking the object first,
// with the platform's member calling convention (thiscall on 32-bit x86).
#pragma once

#include <cstddef>

#if defined(__i386__)
#define RAW_MEMBER_CALL __attribute__((thiscall))
#else
#define RAW_MEMBER_CALL
#endif

namespace raw_table {

template <class Result, class... Args> Result callSlot(void *object, size_t slot, Args... args) {
    using Entry = Result(RAW_MEMBER_CALL *)(void *, Args...);
    void *const *table = *static_cast<void *const *const *>(object);
    return reinterpret_cast<Entry>(table[slot])(object, args...);
}

} // namespace raw_table
