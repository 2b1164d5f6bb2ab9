// Interface tables: a class names its interfaces once, as
//   using Interfaces = InterfaceList<Answers<IPrimary>, Answers<IBase, IPrimary>, Answers<ISecond>>;
// and both its static table and its QueryInterface derive from that list. The first entry also
// answers IUnknown.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <utility>

#include <winapi.h>

#include "com/InterfaceId.h"

namespace zu::com {

inline constexpr uint32_t kEndOfTable = 0;
inline constexpr uint32_t kPlainEntry = 1;

struct InterfaceEntry {
    const IID *iid;
    uint32_t position; // which of the object's interface pointers answers iid
    uint32_t kind;     // kPlainEntry, or kEndOfTable after the last entry
};

// The identifier of Interface, answered by the object's Via interface pointer.
template <class Interface, class Via = Interface> struct Answers {
    using Identified = Interface;
    using Pointer = Via;
};

inline bool sameIdentifier(const IID &a, const IID &b) noexcept { return std::memcmp(&a, &b, sizeof(IID)) == 0; }

template <class... Entries> class InterfaceList {
    static_assert(sizeof...(Entries) > 0, "an object answers at least one interface");
    using EntryTuple = std::tuple<Entries...>;
    static constexpr size_t kCount = sizeof...(Entries);

    template <size_t... Index>
    static std::array<InterfaceEntry, kCount + 1> build(std::index_sequence<Index...>) {
        return {{{&interfaceId<typename Entries::Identified>(), uint32_t(Index), kPlainEntry}...,
                 {nullptr, 0, kEndOfTable}}};
    }

    template <class Object, size_t... Index>
    static IUnknown *pointerAt(Object *object, uint32_t position, std::index_sequence<Index...>) noexcept {
        IUnknown *found = nullptr;
        (void)((position == Index
                    ? (found = static_cast<typename std::tuple_element_t<Index, EntryTuple>::Pointer *>(object), true)
                    : false) ||
               ...);
        return found;
    }

public:
    static inline const std::array<InterfaceEntry, kCount + 1> table = build(std::index_sequence_for<Entries...>{});

    // The interface pointer of object at a table position (null for a position not in the table).
    template <class Object> static IUnknown *pointerAt(Object *object, uint32_t position) noexcept {
        return pointerAt(object, position, std::index_sequence_for<Entries...>{});
    }

    template <class Object> static HRESULT query(Object *object, REFIID iid, void **out) noexcept {
        if (out == nullptr)
            return E_POINTER;
        *out = nullptr;
        if (sameIdentifier(iid, interfaceId<IUnknown>()))
            return handOut(pointerAt(object, table[0].position), out);
        for (const InterfaceEntry *entry = table.data(); entry->kind != kEndOfTable; ++entry) {
            if (sameIdentifier(iid, *entry->iid))
                return handOut(pointerAt(object, entry->position), out);
        }
        return E_NOINTERFACE;
    }

private:
    static HRESULT handOut(IUnknown *pointer, void **out) noexcept {
        pointer->AddRef();
        *out = pointer;
        return S_OK;
    }
};

} // namespace zu::com
