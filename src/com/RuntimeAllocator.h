// Standard-container allocator over the runtime library's allocator, so that every heap block of
// the module comes from the runtime and none from the host's global operator new.
#pragma once

#include <cstddef>
#include <new>
#include <utility>

#include "runtime/RuntimeMemory.h"

namespace zu::com {

inline void *runtimeAllocate(size_t bytes) {
    void *block = _memNewUsingCRT(bytes, 0, nullptr);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

inline void runtimeFree(void *block) noexcept { _memDelete(block); }

template <class T> struct RuntimeAllocator {
    using value_type = T;

    RuntimeAllocator() noexcept = default;
    template <class U> RuntimeAllocator(const RuntimeAllocator<U> &) noexcept {}

    T *allocate(size_t n) {
        if (n > size_t(-1) / sizeof(T))
            throw std::bad_alloc();
        return static_cast<T *>(runtimeAllocate(n * sizeof(T)));
    }
    void deallocate(T *block, size_t) noexcept { runtimeFree(block); }

    template <class U> bool operator==(const RuntimeAllocator<U> &) const noexcept { return true; }
    template <class U> bool operator!=(const RuntimeAllocator<U> &) const noexcept { return false; }
};

// Class-level allocation functions for objects that live in runtime memory.
struct RuntimeAllocated {
    static void *operator new(size_t bytes) { return runtimeAllocate(bytes); }
    static void operator delete(void *block) noexcept { runtimeFree(block); }
};

// One object in runtime memory, for heap objects that are not component objects (containers
// handed to an enumerator, for instance). Free it with deleteRuntimeObject.
template <class T, class... Args> T *newRuntimeObject(Args &&...args) {
    void *block = runtimeAllocate(sizeof(T));
    try {
        return new (block) T(std::forward<Args>(args)...);
    } catch (...) {
        runtimeFree(block);
        throw;
    }
}

template <class T> void deleteRuntimeObject(T *object) noexcept {
    if (object == nullptr)
        return;
    object->~T();
    runtimeFree(object);
}

} // namespace zu::com
