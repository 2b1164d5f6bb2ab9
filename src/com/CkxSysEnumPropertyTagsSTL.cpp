/*
 * Ties a tag set to its enumerator, which deletes the set when its last reference, its own or a
 * clone's, is gone.
 */
#include "com/CkxSysEnumPropertyTagsSTL.h"

#include "com/ComCreate.h"

namespace zu::com {

CkxSysEnumPropertyTagsSTL::~CkxSysEnumPropertyTagsSTL() {
    if (owner_ == nullptr)
        deleteRuntimeObject(const_cast<TagSet *>(collection_));
}

void CkxSysEnumPropertyTagsSTL::own(TagSet *tags) noexcept { walk(nullptr, tags, tags != nullptr ? tags->begin() : Iterator{}); }

IkxSysEnumPropertyTag *makePropertyTagEnumerator(OwnedTagSet &&tags) {
    CZUComObject<CkxSysEnumPropertyTagsSTL> *enumerator = createReferenced<CkxSysEnumPropertyTagsSTL>();
    // walk gets a null owner here, which makes the destructor delete the set.
    enumerator->own(tags.release());
    return enumerator;
}

} // namespace zu::com
