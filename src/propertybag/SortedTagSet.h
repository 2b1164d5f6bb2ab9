// A set of tags as a sorted array in one runtime-allocator block: the bag's change set.
#pragma once

#include <cstddef>
#include <vector>

#include <winapi.h>

#include "com/EnumContainers.h"
#include "com/RuntimeAllocator.h"
#include "propertybag/TagSlot.h"

namespace zu::propertybag {

class SortedTagSet {
public:
    // As for the bag's values: room for eight at first, then twice as much each time.
    static constexpr size_t kFirstCapacity = 8;

    // Whether tag was new; std::bad_alloc leaves the set unchanged.
    bool insert(ULONG tag) {
        if (tags_.capacity() == 0)
            tags_.reserve(kFirstCapacity);
        const auto slot = slotOf(tag);
        if (slot != tags_.end() && *slot == tag)
            return false;
        tags_.insert(slot, tag);
        return true;
    }
    // Whether tag was there.
    bool erase(ULONG tag) {
        const auto slot = slotOf(tag);
        if (slot == tags_.end() || *slot != tag)
            return false;
        tags_.erase(slot);
        return true;
    }
    void clear() noexcept { Tags().swap(tags_); }
    void swap(SortedTagSet &other) noexcept { tags_.swap(other.tags_); }
    bool empty() const { return tags_.empty(); }

    // The same tags in the container that tag enumerators walk.
    void copyInto(zu::com::TagSet &target) const {
        for (ULONG tag : tags_)
            target.emplace_hint(target.end(), tag);
    }

private:
    using Tags = std::vector<ULONG, zu::com::RuntimeAllocator<ULONG>>;
    Tags::iterator slotOf(ULONG tag) {
        return tagSlot(tags_.begin(), tags_.end(), tag, [](ULONG held) { return held; });
    }

    Tags tags_;
};

} // namespace zu::propertybag
