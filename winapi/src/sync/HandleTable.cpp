#include "sync/HandleTable.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace winapi::handles {
namespace {

struct Table {
    std::mutex mutex;
    std::unordered_map<uintptr_t, std::shared_ptr<EventObject>> objects;
    uintptr_t last = 0;
};

// Never destroyed: handles may be used from static destructors of other libraries.
Table &table() {
    static Table *const instance = new Table;
    return *instance;
}

uintptr_t keyOf(HANDLE handle) { return reinterpret_cast<uintptr_t>(handle); }

} // namespace

HANDLE add(std::shared_ptr<EventObject> object) {
    Table &t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    // Multiples of four from 4 up, like Windows handles: never null, never INVALID_HANDLE_VALUE.
    uintptr_t key = t.last;
    do {
        key = (key + 4) & (UINTPTR_MAX >> 1);
    } while (key == 0 || t.objects.count(key) != 0);
    t.objects.emplace(key, std::move(object));
    t.last = key;
    return reinterpret_cast<HANDLE>(key);
}

std::shared_ptr<EventObject> find(HANDLE handle) {
    Table &t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto found = t.objects.find(keyOf(handle));
    return found == t.objects.end() ? nullptr : found->second;
}

bool remove(HANDLE handle) {
    std::shared_ptr<EventObject> released; // destroyed after the lock is dropped
    Table &t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto found = t.objects.find(keyOf(handle));
    if (found == t.objects.end())
        return false;
    released = std::move(found->second);
    t.objects.erase(found);
    return true;
}

} // namespace winapi::handles
