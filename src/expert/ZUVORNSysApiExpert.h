// The expert object the host receives: identity, device tracking and change notification.
// Its operations live in files of their own: identity in ExpertIdentity.cpp, IkxSysExpert slots
// 7-12 in ExpertOperations.cpp, Advise and the worker body in PlugPlayWorker.cpp, the inventory
// handlers with the devices code.
#pragma once

#include <atomic>
#include <cstdint>

#include <winapi.h>

#include "brindle/CzuCS.h"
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
    // A host that lets go while still advised or started gets the sink withdrawn (worker stopped
    // and destroyed) and the observers unregistered first, so that no thread calls into freed
    // memory.
    ~ZUVORNSysApiExpert();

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
    // Plug-and-play worker steps (PlugPlayWorker.cpp).
    using SinkPtr = zu::com::CZUComPtr<IkxSysExpertPlugPlaySink>;
    bool replaceWhileRunning(const SinkPtr &incoming);
    void stopWorker();
    HRESULT startWorker(const SinkPtr &incoming);
    HRESULT adviseFromWorker(const SinkPtr &incoming);
    struct CalledSink;
    bool drainUnlessGone(const bool &expertGone);
    bool deliverNextChange(CalledSink &called);
    void followSinkChanges(CalledSink &called, SinkPtr &replaced);
    void withdrawForDestruction();

    // Declaration order is construction order; destruction runs it backwards.
    zu::com::CZUComPtr<IkxSysExpertPlugPlaySink> sink_;

    zu::devices::DeviceInventory inventory_;
    tDevObserverDeviceInserted insertionObserver_{this};
    tDevObserverDeviceRemoved removalObserver_{this};

    iThreadController *controller_ = nullptr;
    ChangeQueue changes_;
    // The worker's own: records taken out of the queue and not yet delivered.
    ChangeQueue::Records delivering_;
    std::atomic<bool> running_{false};
    zu::tsq::WideString versionText_;

    // Set by Start once the device tree took the observers, cleared by Stop.
    std::atomic<bool> observersRegistered_{false};
    // sink_, retiringSink_, running_ and withdrawing_ change only under the inventory lock and
    // then the queue lock: the observers test sink_ under the first, the worker reads the sinks
    // under the second. retiringSink_ is the sink of a withdrawal still draining the queue.
    SinkPtr retiringSink_;
    bool withdrawing_ = false;
    // Counts the changes of that state, so that the worker reads the sinks again, under the lock,
    // only after one of them.
    std::atomic<uint32_t> sinkChanges_{0};
    // Serialises Advise on host threads, including the wait for the worker; never taken on the
    // worker's own thread.
    Brindle::CzuCS adviseLock_;
    std::atomic<DWORD> workerThread_{0};
    // The worker's own flag, set when the expert is destroyed on the worker thread (its host let
    // go while the sink held the last reference): the body then touches nothing of it again.
    bool *workerSawExpertGo_ = nullptr;
};

} // namespace zu::expert
