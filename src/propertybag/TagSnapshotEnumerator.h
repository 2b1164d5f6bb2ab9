// The enumerator a bag hands out for its tags or its change set: it walks a snapshot of them,
// ascending, in one flat array that the first enumerator owns and its clones share.
#pragma once

#include <vector>

#include <winapi.h>

#include "com/CZUComEnumOnSTL.h"
#include "com/EnumCopyPolicies.h"
#include "com/RuntimeAllocator.h"
#include "kxsys/kxSysInterfaces.h"

namespace zu::propertybag {

using TagArray = std::vector<ULONG, zu::com::RuntimeAllocator<ULONG>>;

using TagSnapshotEnumBase = zu::com::CZUComEnumOnSTL<IkxSysEnumPropertyTag, ULONG, zu::com::CopyTag, TagArray,
                                                     zu::com::CZUComMultiThreadModelNoCS>;

class TagSnapshotEnumerator : public TagSnapshotEnumBase {
public:
    ~TagSnapshotEnumerator() override;
    // Takes ownership of tags (made with newRuntimeObject) and starts at its first element.
    void own(TagArray *tags) noexcept;
};

// The enumerator with one reference, owning tags. If it cannot be made, its status is thrown and
// tags stays with the caller.
IkxSysEnumPropertyTag *makeTagSnapshotEnumerator(TagArray *tags);

} // namespace zu::propertybag
