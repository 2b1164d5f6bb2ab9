#pragma once
#include <winapi.h>

#include <memory>

namespace winapi {

class EventObject;

// The process's kernel-object handles. Handles are small numbers, never pointers, so a stale or
// forged handle is recognised instead of dereferenced; a waiter keeps its object alive even if
// another thread closes the handle meanwhile.
namespace handles {

// Null when the table cannot grow.
HANDLE add(std::shared_ptr<EventObject> object);
std::shared_ptr<EventObject> find(HANDLE handle);
bool remove(HANDLE handle);

} // namespace handles
} // namespace winapi
