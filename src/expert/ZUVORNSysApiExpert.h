// The expert object the host receives: identity, device tracking and change notification.
// Its operations live in files of their own: identity in ExpertIdentity.cpp, IkxSysExpert slots
// 7-12 in ExpertOperations.cpp. The device tree's side (observers, their handlers, registration)
// is DeviceTracking's, change notification ChangeNotifier's.
#pragma once

#include <cstdint>

#include <winapi.h>

#include "com/CZUComObjectRoot.h"
#include "com/InterfaceTable.h"
#include "devices/DeviceInventory.h"
#include "expert/ChangeNotifier.h"
#include "expert/DeviceTracking.h"
#include "kxsys/kxSysInterfaces.h"
#include "tsq/StringBase.h"

namespace zu::expert {

class ZUVORNSysApiExpert : public IkxSysExpert,
                           public IkxSysExpertPlugPlay,
                           public virtual zu::com::CZUComObjectRootEx<zu::com::CZUComMultiThreadModelNoCS> {
public:
    using Interfaces = zu::com::InterfaceList<zu::com::Answers<IkxSysExpert>,
                                              zu::com::Answers<IkxSysExpertInfo, IkxSysExpert>,
                                              zu::com::Answers<IkxSysExpertPlugPlay>>;

    // Builds every member in declaration order; a member that throws undoes the earlier ones.
    // Registers nothing.
    ZUVORNSysApiExpert();

    // The last Release, with the count pinned and the object still whole: the sink is withdrawn
    // without delivering what is still queued (a call in progress completes first) and the
    // observers are unregistered, whatever the host did or failed to do before. Never allocates.
    void finalRelease() noexcept;

    // IkxSysExpertInfo
    HRESULT STDMETHODCALLTYPE GetExpertID(GUID *id) override;
    HRESULT STDMETHODCALLTYPE GetDisplayName(BSTR *name) override;
    HRESULT STDMETHODCALLTYPE GetVersion(BSTR *version) override;
    HRESULT STDMETHODCALLTYPE GetShortName(BSTR *name) override;

    // IkxSysExpert
    HRESULT STDMETHODCALLTYPE Start() override;
    HRESULT STDMETHODCALLTYPE Stop() override;
    HRESULT STDMETHODCALLTYPE ReportAllItems(IkxSysItemCollector *collector) override;
    HRESULT STDMETHODCALLTYPE EnumItemNames(IkxSysEnumStringList **out) override;
    HRESULT STDMETHODCALLTYPE GetItemProperties(LPCOLESTR itemName, IkxSysPropertyBag **out) override;
    HRESULT STDMETHODCALLTYPE Reserved12(ULONG a, ULONG b, ULONG c, ULONG d, ULONG e) override;

    // IkxSysExpertPlugPlay
    HRESULT STDMETHODCALLTYPE Advise(IkxSysExpertPlugPlaySink *sink) override;

    const zu::tsq::WideString &versionText() const { return versionText_; }
    // The device tree's side, for tests that call the observers as the tree does.
    DeviceTracking &tracking() noexcept { return tracking_; }

private:
    // Declaration order is construction order; destruction runs it backwards. The tracking tells
    // the notifier of changes, so the notifier outlives it.
    zu::devices::DeviceInventory inventory_;
    ChangeNotifier notifier_{*this, *this};
    DeviceTracking tracking_{inventory_, notifier_};
    zu::tsq::WideString versionText_;
};

} // namespace zu::expert
