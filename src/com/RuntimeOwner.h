// One owner for everything of runtime memory: a unique_ptr whose deleter is the function that
// frees that kind, with one alias per kind. Ownership passes by move, also into the factories that
// take it over.
#pragma once

#include <memory>
#include <utility>

#include "com/EnumContainers.h"
#include "com/RuntimeAllocator.h"
#include "runtime/RuntimeMemory.h"

namespace zu::com {

template <auto Free> struct FreedWith {
    template <class T> void operator()(T *owned) const noexcept { Free(owned); }
};

template <class T, auto Free> using RuntimeOwner = std::unique_ptr<T, FreedWith<Free>>;

// A raw block from _memNewUsingCRT (a node's data block, for instance).
using RuntimeBlock = RuntimeOwner<void, &_memDelete>;
// An object made with newRuntimeObject.
template <class T> using RuntimeObject = RuntimeOwner<T, &deleteRuntimeObject<T>>;
using OwnedItemNames = RuntimeObject<ItemNameList>;
using OwnedTagSet = RuntimeObject<TagSet>;

// newRuntimeObject, owned from the start.
template <class T, class... Args> RuntimeObject<T> makeRuntimeObject(Args &&...args) {
    return RuntimeObject<T>(newRuntimeObject<T>(std::forward<Args>(args)...));
}

} // namespace zu::com
