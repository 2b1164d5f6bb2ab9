/*
 * Ties a list of names to the enumerator that walks it; clones hold a reference to that
 * enumerator, so the list outlives them.
 */
#include "com/CkxSysEnumItemNamesSTL.h"

#include "com/ComCreate.h"

namespace zu::com {

CkxSysEnumItemNamesSTL::~CkxSysEnumItemNamesSTL() {
    if (owner_ == nullptr)
        deleteRuntimeObject(const_cast<ItemNameList *>(collection_));
}

void CkxSysEnumItemNamesSTL::own(ItemNameList *names) noexcept { walk(nullptr, names, names != nullptr ? names->begin() : Iterator{}); }

IkxSysEnumStringList *makeItemNameEnumerator(OwnedItemNames &&names) {
    CZUComObject<CkxSysEnumItemNamesSTL> *enumerator = createReferenced<CkxSysEnumItemNamesSTL>();
    // Released only after creation succeeded; a throw above leaves names untouched.
    enumerator->own(names.release());
    return enumerator;
}

} // namespace zu::com
