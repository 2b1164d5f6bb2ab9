// IkxSysExpert slots 7-12: device tracking, listing and property bags. Each operation has one
// status boundary, where whatever its work throws becomes the status it answers.
#include "com/CZUComPtr.h"
#include "com/CkxSysEnumItemNamesSTL.h"
#include "com/EnumContainers.h"
#include "com/RuntimeAllocator.h"
#include "com/StatusBoundary.h"
#include "devices/ItemName.h"
#include "devices/PropertyTranslation.h"
#include "expert/RegistrationList.h"
#include "expert/ZUVORNSysApiExpert.h"
#include "propertybag/CkxDynamicPropertyBag.h"
#include "runtime/iDeviceTree.h"

namespace zu::expert {
namespace {

using zu::com::CZUComPtr;

constexpr uint32_t kAllBits = 0xFFFFFFFFu;

tObserverRegistration registrationOf(uint32_t kind, iDevObserver *observer) {
    return tObserverRegistration{kind, 1, 0, kAllBits, observer};
}

// Both records, insertion first, in a list whose array is freed when it goes.
class ObserverRegistrations {
public:
    ObserverRegistrations(iDevObserver *insertion, iDevObserver *removal)
        : insertion_(registrationOf(kRegistrationKindInsertion, insertion)),
          removal_(registrationOf(kRegistrationKindRemoval, removal)) {
        if (list_.failed())
            zu::com::throwStatus(E_OUTOFMEMORY);
        list_.append(&insertion_);
        list_.append(&removal_);
        if (list_.failed())
            zu::com::throwStatus(E_OUTOFMEMORY);
    }
    tRegistrationList *list() { return list_.get(); }

private:
    tObserverRegistration insertion_;
    tObserverRegistration removal_;
    RegistrationList list_;
};

iDeviceTree &deviceTree() {
    iDeviceTree *tree = iDeviceTree::getDeviceTree();
    if (tree == nullptr)
        zu::com::throwStatus(E_FAIL);
    return *tree;
}

struct RuntimeObjectDeleter {
    template <class T> void operator()(T *object) const noexcept { zu::com::deleteRuntimeObject(object); }
};

using OwnedNameList = std::unique_ptr<zu::com::ItemNameList, RuntimeObjectDeleter>;

CZUComPtr<IkxSysPropertyBag4> newBag() {
    return CZUComPtr<IkxSysPropertyBag4>::attach(zu::propertybag::createBag());
}

} // namespace

HRESULT STDMETHODCALLTYPE ZUVORNSysApiExpert::Start() {
    return zu::com::statusBoundary([&] {
        iDeviceTree &tree = deviceTree();
        ObserverRegistrations registrations(&insertionObserver_, &removalObserver_);
        int32_t status = 0;
        tree.registerObservers(registrations.list(), &status);
        if (status < 0)
            return E_FAIL;
        observersRegistered_ = true;
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE ZUVORNSysApiExpert::Stop() {
    return zu::com::statusBoundary([&] {
        iDeviceTree &tree = deviceTree();
        ObserverRegistrations registrations(&insertionObserver_, &removalObserver_);
        tree.unregisterObservers(registrations.list(), nullptr);
        observersRegistered_ = false;
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE ZUVORNSysApiExpert::ReportAllItems(IkxSysItemCollector *collector) {
    if (collector == nullptr)
        return E_POINTER;
    return zu::com::statusBoundary([&] {
        // Identifiers rather than names: each is only looked up again, so its name is made in
        // place for the bag.
        zu::devices::IdentifierList identifiers;
        zu::com::checkStatus(inventory_.listIdentifiers(identifiers));
        bool reported = false;
        for (const uint32_t identifier : identifiers) {
            CZUComPtr<IkxSysPropertyBag4> bag = newBag();
            const zu::devices::ItemNameUnits name = zu::devices::itemNameUnits(identifier);
            // A device that left since the listing is skipped, as is any other failed fill.
            if (SUCCEEDED(zu::devices::fillProperties(inventory_, identifier, name.c_str(), *bag.get()))) {
                collector->AddItem(bag.get());
                reported = true;
            }
        }
        return reported ? S_OK : S_FALSE;
    });
}

HRESULT STDMETHODCALLTYPE ZUVORNSysApiExpert::EnumItemNames(IkxSysEnumStringList **out) {
    if (out == nullptr)
        return E_POINTER;
    return zu::com::statusBoundary([&] {
        OwnedNameList names(zu::com::newRuntimeObject<zu::com::ItemNameList>());
        zu::com::checkStatus(inventory_.listItemNames(*names));
        if (names->empty())
            return S_FALSE;
        IkxSysEnumStringList *enumerator = zu::com::makeItemNameEnumerator(names.get());
        names.release(); // the enumerator owns the list now
        *out = enumerator;
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE ZUVORNSysApiExpert::GetItemProperties(LPCOLESTR itemName, IkxSysPropertyBag **out) {
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    return zu::com::statusBoundary([&] {
        CZUComPtr<IkxSysPropertyBag4> bag = newBag();
        const HRESULT status = zu::devices::fillProperties(inventory_, itemName, *bag.get());
        if (SUCCEEDED(status))
            *out = bag.detach();
        return status;
    });
}

// Reserved by the host contract: answers E_NOTIMPL and touches nothing.
HRESULT STDMETHODCALLTYPE ZUVORNSysApiExpert::Reserved12(ULONG, ULONG, ULONG, ULONG, ULONG) { return E_NOTIMPL; }

} // namespace zu::expert
