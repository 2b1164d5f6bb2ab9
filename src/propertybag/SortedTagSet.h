// A set of tags as a sorted array in one runtime-allocator block: the change set a copy collects
// from its source before it takes it over.
#pragma once

#include <cstddef>
#include <vector>

#include <winapi.h>

#include "com/RuntimeAllocator.h"
#include "propertybag/TagSlot.h"

namespace zu::propertybag {

class SortedTagSet {
public:
    // Room for eight at first, then twice as much each time.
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
    bool empty() const { return tags_.empty(); }

    size_t size() const { return tags_.size(); }
    const ULONG *begin() const { return tags_.data(); }
    const ULONG *end() const { return tags_.data() + tags_.size(); }

private:
    using Tags = std::vector<ULONG, zu::com::RuntimeAllocator<ULONG>>;
    Tags::iterator slotOf(ULONG tag) {
        return tagSlot(tags_.begin(), tags_.end(), tag, [](ULONG held) { return held; });
    }

    Tags tags_;
};

} // namespace zu::propertybag
