/*
 * Hands a heap array of tags to a new enumerator, which frees it on destruction.
 */
#include "propertybag/TagSnapshotEnumerator.h"

#include "com/ComCreate.h"

namespace zu::propertybag {

TagSnapshotEnumerator::~TagSnapshotEnumerator() {
    if (owner_ == nullptr)
        zu::com::deleteRuntimeObject(const_cast<TagArray *>(collection_));
}

void TagSnapshotEnumerator::own(TagArray *tags) noexcept { walk(nullptr, tags, tags->begin()); }

IkxSysEnumPropertyTag *makeTagSnapshotEnumerator(TagArray *tags) {
    // If this throws, own() has not run and tags still belongs to the caller.
    zu::com::CZUComObject<TagSnapshotEnumerator> *enumerator = zu::com::createReferenced<TagSnapshotEnumerator>();
    enumerator->own(tags);
    return enumerator;
}

} // namespace zu::propertybag
