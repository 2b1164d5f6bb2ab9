/*
 * Adds or subtracts one atomically, in sequentially consistent order, and returns the new value.
 */
#include <winapi.h>

extern "C" {

LONG InterlockedIncrement(LONG volatile *value) { return __atomic_add_fetch(value, 1, __ATOMIC_SEQ_CST); }

LONG InterlockedDecrement(LONG volatile *value) { return __atomic_sub_fetch(value, 1, __ATOMIC_SEQ_CST); }

} // extern "C"
