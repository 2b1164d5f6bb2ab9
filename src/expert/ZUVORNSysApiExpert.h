// The expert object the host receives: identity, device tracking and change notification.
// Its operations live in files of their own: identity in ExpertIdentity.cpp, IkxSysExpert slots
// 7-12 in ExpertOperations.cpp, Advise and the worker body in PlugPlayWorker.cpp, the inventory
// handlers with the devices code.
#pragma once

#include <atomic>
#include <cstdint>

#include <winapi.h>

#include "com/CZUComObjectRoot.h"
#include "com/CZUComPtr.h"
#include "com/InterfaceTable.h"
#include "devices/DeviceInventory.h"
#include "devices/DeviceObservers.h"
#include "expert/ChangeQueue.h"
#include "kxsys/kxSysInterfaces.h"
#include "runtime/iThread.h"
#include "tsq/StringBase.h"

class iDeviceNode;
class iThreadController;

namespace zu::expert {

class ZUVORNSysApiExpert : public IkxSysExpert,
                           public IkxSysExpertPlugPlay,
                           public iThread,
                           public virtual zu::com::CZUComObjectRootEx<zu::com::CZUComMultiThreadModelNoCS> {
public:
    using Interfaces = zu::com::InterfaceList<zu::com::Answers<IkxSysExpert>,
                                              zu::com::Answers<IkxSysExpertInfo, IkxSysExpert>,
                                              zu::com::Answers<IkxSysExpertPlugPlay>>;

    // Builds every member in declaration order; a member that throws undoes the earlier ones.
    // Registers nothing.
    ZUVORNSysApiExpert();
    // Neither stops the worker nor unregisters the observers: the host does both before its last
    // release.
    ~ZUVORNSysApiExpert() override;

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

    // iThread: the plug-and-play worker's body.
    uint32_t run(uint32_t argument) override;

    // Called by the observers on the device tree's threads.
    void onDeviceInserted(iDeviceNode *node);
    void onDeviceRemoved(iDeviceNode *node);

    const zu::tsq::WideString &versionText() const { return versionText_; }

private:
    // Declaration order is construction order; destruction runs it backwards.
    zu::com::CZUComPtr<IkxSysExpertPlugPlaySink> sink_;

    zu::devices::DeviceInventory inventory_;
    tDevObserverDeviceInserted insertionObserver_{this};
    tDevObserverDeviceRemoved removalObserver_{this};

    iThreadController *controller_ = nullptr;
    ChangeQueue changes_;
    std::atomic<bool> running_{false};
    zu::tsq::WideString versionText_;
};

} // namespace zu::expert
