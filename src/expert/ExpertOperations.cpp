// IkxSysExpert slots 7-12: device tracking, listing and property bags. Each operation has one
// status boundary, where whatever its work throws becomes the status it answers.
#include <memory>
#include <optional>

#include "com/CZUComPtr.h"
#include "com/CkxSysEnumItemNamesSTL.h"
#include "com/EnumContainers.h"
#include "com/RuntimeOwner.h"
#include "com/StatusBoundary.h"
#include "devices/ItemName.h"
#include "devices/NodeText.h"
#include "devices/PropertyTranslation.h"
#include "expert/ZUVORNSysApiExpert.h"
#include "propertybag/CkxDynamicPropertyBag.h"

namespace zu::expert {
namespace {

using zu::com::CZUComPtr;

// How many devices ahead of the one being filled a report fetches the node: in a lab larger than
// the caches a node takes about as long to arrive as filling two or three devices' bags.
constexpr size_t kReadAhead = 3;

CZUComPtr<IkxSysPropertyBag4> newBag() {
    return CZUComPtr<IkxSysPropertyBag4>::attach(zu::propertybag::createBag());
}

// Host code, which must not throw: as with the sink (ChangeNotifier.cpp), an exception that
// leaves the collector ends the process on every build rather than crossing the interface.
void handToCollector(IkxSysItemCollector &collector, IkxSysPropertyBag *bag) noexcept { collector.AddItem(bag); }

} // namespace

HRESULT STDMETHODCALLTYPE ZUVORNSysApiExpert::Start() { return tracking_.start(); }

// Never fails: what unregistering takes was made by Start.
HRESULT STDMETHODCALLTYPE ZUVORNSysApiExpert::Stop() {
    tracking_.stop();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ZUVORNSysApiExpert::ReportAllItems(IkxSysItemCollector *collector) {
    if (collector == nullptr)
        return E_POINTER;
    // The collector is host code: a host that lets go of the expert inside it must not free the
    // object under the rest of the report.
    const CZUComPtr<IkxSysExpert> heldDuringCallOuts(this);
    return zu::com::statusBoundary([&] {
        // Identifiers rather than names: each is only looked up again, so its name is made in
        // place for the bag.
        zu::devices::IdentifierList identifiers;
        zu::com::checkStatus(inventory_.listIdentifiers(identifiers));
        zu::devices::NodeText text(zu::devices::NodeText::NoBufferYet{}); // one buffer for every device
        bool reported = false;
        for (size_t i = 0; i < identifiers.size(); ++i) {
            const uint32_t identifier = identifiers[i];
            CZUComPtr<IkxSysPropertyBag4> bag = newBag();
            const zu::devices::ItemNameUnits name = zu::devices::itemNameUnits(identifier);
            std::optional<uint32_t> ahead, afterAhead;
            if (i + kReadAhead < identifiers.size())
                ahead = identifiers[i + kReadAhead];
            if (i + kReadAhead + 1 < identifiers.size())
                afterAhead = identifiers[i + kReadAhead + 1];
            // A device that left since the listing is skipped; any other failure of the fill ends
            // the report, since the bag is incomplete. Bags handed over already stay the host's.
            if (zu::devices::fillProperties(inventory_, identifier, name.c_str(), *bag.get(), text, ahead, afterAhead) ==
                KXSYS_E_NO_ITEM)
                continue;
            handToCollector(*collector, bag.get());
            reported = true;
        }
        return reported ? S_OK : S_FALSE;
    });
}

HRESULT STDMETHODCALLTYPE ZUVORNSysApiExpert::EnumItemNames(IkxSysEnumStringList **out) {
    if (out == nullptr)
        return E_POINTER;
    return zu::com::statusBoundary([&] {
        zu::com::OwnedItemNames names = zu::com::makeRuntimeObject<zu::com::ItemNameList>();
        zu::com::checkStatus(inventory_.listItemNames(*names));
        if (names->empty())
            return S_FALSE;
        *out = zu::com::makeItemNameEnumerator(std::move(names));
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
