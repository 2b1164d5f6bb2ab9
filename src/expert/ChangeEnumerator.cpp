#include "expert/ChangeEnumerator.h"

#include <utility>

#include "com/CkxSysEnumItemNamesSTL.h"
#include "com/RuntimeOwner.h"
#include "devices/ItemName.h"

namespace zu::expert {

IkxSysEnumStringList *ChangeEnumerator::naming(uint32_t identifier) {
    if (enumerator_ && heldHereAlone()) {
        zu::devices::rewriteItemName(names_->front(), identifier);
        enumerator_->Reset();
        return enumerator_.get();
    }
    enumerator_.reset();
    zu::com::OwnedItemNames names = zu::com::makeRuntimeObject<zu::com::ItemNameList>();
    names->push_back(zu::devices::makeItemName(identifier));
    zu::com::ItemNameList *const list = names.get();
    enumerator_ = zu::com::CZUComPtr<IkxSysEnumStringList>::attach(zu::com::makeItemNameEnumerator(std::move(names)));
    names_ = list;
    return enumerator_.get();
}

// Nobody else holds a reference, a clone of it included (a clone keeps its source alive), so
// nobody else may touch it any more.
bool ChangeEnumerator::heldHereAlone() const noexcept {
    enumerator_->AddRef();
    return enumerator_->Release() == 1;
}

} // namespace zu::expert
