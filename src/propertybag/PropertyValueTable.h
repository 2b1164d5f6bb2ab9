// The bag's values by tag, ascending, at most one per tag, in one runtime-allocator block.
// A bag holds a few dozen tags: a sorted array finds a tag faster than a tree and a copy of the
// bag needs one block for its index instead of one per tag.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include <winapi.h>

#include "com/RuntimeAllocator.h"
#include "propertybag/CkxPropertyValue.h"
#include "propertybag/TagSlot.h"

namespace zu::propertybag {

using OwnedValue = std::unique_ptr<CkxPropertyValue>; // value objects free themselves to the runtime

class PropertyValueTable {
public:
    using Entry = std::pair<ULONG, OwnedValue>;
    using Entries = std::vector<Entry, zu::com::RuntimeAllocator<Entry>>;
    using iterator = Entries::iterator;
    using const_iterator = Entries::const_iterator;

    // A device's report holds about twenty tags: a first block with room for eight makes filling
    // a bag cost three blocks for its index instead of six.
    static constexpr size_t kFirstCapacity = 8;

    PropertyValueTable() = default;
    PropertyValueTable(const PropertyValueTable &) = delete;
    PropertyValueTable &operator=(const PropertyValueTable &) = delete;
    ~PropertyValueTable() { clear(); }

    // The first entry whose tag is not below tag: where tag is, or where it would go.
    iterator slotOf(ULONG tag) {
        return tagSlot(entries_.begin(), entries_.end(), tag, [](const Entry &entry) { return entry.first; });
    }
    bool isAt(const_iterator slot, ULONG tag) const { return slot != entries_.end() && slot->first == tag; }

    CkxPropertyValue *find(ULONG tag) {
        const iterator slot = slotOf(tag);
        return isAt(slot, tag) ? slot->second.get() : nullptr;
    }
    bool contains(ULONG tag) { return find(tag) != nullptr; }

    // At the slot of tag; on failure (std::bad_alloc) value is freed and the table is unchanged.
    iterator insert(iterator slot, ULONG tag, OwnedValue value) {
        if (entries_.capacity() == 0) { // then slot is the end, which reserving moves
            entries_.reserve(kFirstCapacity);
            slot = entries_.end();
        }
        return entries_.emplace(slot, tag, std::move(value));
    }
    void erase(iterator slot) { entries_.erase(slot); }
    // Appends an entry above every tag held; for building a copy in order.
    void append(ULONG tag, OwnedValue value) { entries_.emplace_back(tag, std::move(value)); }
    void reserve(size_t count) { entries_.reserve(count); }

    // Deletes the values in ascending tag order.
    void clear() noexcept {
        for (Entry &entry : entries_)
            entry.second.reset();
        entries_.clear();
    }

    bool empty() const { return entries_.empty(); }
    size_t size() const { return entries_.size(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }

private:
    Entries entries_;
};

} // namespace zu::propertybag
