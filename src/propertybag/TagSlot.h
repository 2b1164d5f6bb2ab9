// Where a tag is, or would go, in a range sorted by tag: the first element whose tag is not
// below it. Unlike std::lower_bound, the search halves the range the same number of times for
// every tag, so that only the comparisons are left for the processor to predict; a bag's few
// dozen tags are found measurably faster so.
#pragma once

#include <cstddef>

#include <winapi.h>

namespace zu::propertybag {

template <class Iterator, class TagOf> Iterator tagSlot(Iterator first, Iterator last, ULONG tag, TagOf tagOf) {
    if (first == last)
        return last;
    for (size_t count = size_t(last - first); count > 1;) {
        const size_t half = count / 2;
        first = tagOf(first[ptrdiff_t(half) - 1]) < tag ? first + ptrdiff_t(half) : first;
        count -= half;
    }
    return first + ptrdiff_t(tagOf(*first) < tag);
}

} // namespace zu::propertybag
