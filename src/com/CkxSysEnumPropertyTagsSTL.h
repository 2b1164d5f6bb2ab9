// Enumerator over property tags, ascending, that owns its set; its clones share it.
#pragma once

#include "com/CZUComEnumOnSTL.h"
#include "com/EnumContainers.h"
#include "com/EnumCopyPolicies.h"
#include "com/RuntimeOwner.h"
#include "kxsys/kxSysInterfaces.h"

namespace zu::com {

using PropertyTagEnumBase =
    CZUComEnumOnSTL<IkxSysEnumPropertyTag, ULONG, CopyTag, TagSet, CZUComMultiThreadModelNoCS>;

class CkxSysEnumPropertyTagsSTL : public PropertyTagEnumBase {
public:
    ~CkxSysEnumPropertyTagsSTL() override;
    // Takes ownership of tags and starts at its first element.
    void own(TagSet *tags) noexcept;
};

// The enumerator with one reference, taking tags over. If it cannot be made, its status is thrown
// and tags stays with the caller.
IkxSysEnumPropertyTag *makePropertyTagEnumerator(OwnedTagSet &&tags);

} // namespace zu::com
