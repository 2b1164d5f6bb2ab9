#include "expert/ChangeEnumerator.h"

#include <memory>
#include <utility>

#include "com/CkxSysEnumItemNamesSTL.h"
#include "com/RuntimeAllocator.h"

namespace zu::expert {
namespace {

struct NameListDeleter {
    void operator()(zu::com::ItemNameList *list) const noexcept { zu::com::deleteRuntimeObject(list); }
};

} // namespace

IkxSysEnumStringList *ChangeEnumerator::naming(zu::tsq::WideString &&name) {
    if (enumerator_ && heldHereAlone()) {
        names_->front() = std::move(name);
        enumerator_->Reset();
        return enumerator_.get();
    }
    enumerator_.reset();
    std::unique_ptr<zu::com::ItemNameList, NameListDeleter> names(zu::com::newRuntimeObject<zu::com::ItemNameList>());
    names->push_back(std::move(name));
    enumerator_ = zu::com::CZUComPtr<IkxSysEnumStringList>::attach(zu::com::makeItemNameEnumerator(names.get()));
    names_ = names.release(); // the enumerator owns the list now
    return enumerator_.get();
}

// Nobody else holds a reference, a clone of it included (a clone keeps its source alive), so
// nobody else may touch it any more.
bool ChangeEnumerator::heldHereAlone() const noexcept {
    enumerator_->AddRef();
    return enumerator_->Release() == 1;
}

} // namespace zu::expert
