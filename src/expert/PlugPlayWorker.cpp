// IkxSysExpertPlugPlay::Advise and the worker body that tells the host's sink of each change.
//
// One worker at most, run by the runtime's thread controller with the expert as its body. The
// observers queue a record and signal the event while a sink is set; the worker drains the whole
// queue after each wake-up and calls the sink once per record, outside every lock, holding a
// reference of its own to the sink for the length of the call.
//
// Advise on a host thread is serialised by adviseLock_ and may wait for the worker. Advise from
// inside the sink's callback runs on the worker thread and never waits: it only changes the
// shared state, which the worker reads before every call.
#include <memory>
#include <optional>
#include <utility>

#include "brindle/CzuLock.h"
#include "com/CkxSysEnumItemNamesSTL.h"
#include "com/EnumContainers.h"
#include "com/RuntimeAllocator.h"
#include "com/StatusBoundary.h"
#include "expert/ZUVORNSysApiExpert.h"
#include "runtime/tThreadControllerFactory.h"

namespace zu::expert {
namespace {

using SinkPtr = zu::com::CZUComPtr<IkxSysExpertPlugPlaySink>;

// Both locks in the one order the module uses: inventory, then queue.
class NotificationStateGuard {
public:
    NotificationStateGuard(zu::devices::DeviceInventory &inventory, ChangeQueue &changes)
        : inventory_(inventory.lock()), queue_(changes.lock()) {}

private:
    Brindle::CzuLock inventory_;
    Brindle::CzuLock queue_;
};

struct NameListDeleter {
    void operator()(zu::com::ItemNameList *list) const noexcept { zu::com::deleteRuntimeObject(list); }
};

// A new enumerator holding the one name, moved in, with one reference. Throws when memory runs
// out.
zu::com::CZUComPtr<IkxSysEnumStringList> oneNameEnumerator(zu::tsq::WideString &&name) {
    std::unique_ptr<zu::com::ItemNameList, NameListDeleter> names(
        zu::com::newRuntimeObject<zu::com::ItemNameList>());
    names->push_back(std::move(name));
    IkxSysEnumStringList *enumerator = zu::com::makeItemNameEnumerator(names.get());
    names.release(); // the enumerator owns the list now
    return zu::com::CZUComPtr<IkxSysEnumStringList>::attach(enumerator);
}

} // namespace

HRESULT STDMETHODCALLTYPE ZUVORNSysApiExpert::Advise(IkxSysExpertPlugPlaySink *sink) {
    return zu::com::statusBoundary([&] {
        const SinkPtr incoming(sink);
        if (workerThread_.load() == GetCurrentThreadId())
            return adviseFromWorker(incoming);

        Brindle::CzuLock serialised(adviseLock_);
        if (incoming && replaceWhileRunning(incoming))
            return S_OK;
        stopWorker();
        return incoming ? startWorker(incoming) : S_OK;
    });
}

// A running worker keeps running and calls the new sink from its next change on.
bool ZUVORNSysApiExpert::replaceWhileRunning(const SinkPtr &incoming) {
    SinkPtr replaced; // released after the locks
    NotificationStateGuard guard(inventory_, changes_);
    if (!running_.load())
        return false;
    replaced = incoming;
    std::swap(replaced, sink_);
    return true;
}

// Withdraws the sink and ends any worker, letting it deliver first every change queued before.
// Afterwards: no sink, no worker, an empty queue.
void ZUVORNSysApiExpert::stopWorker() {
    {
        NotificationStateGuard guard(inventory_, changes_);
        withdrawing_ = true;
        running_.store(false);
        // The observers queue nothing from here on; the worker still calls this sink for what is
        // already queued.
        if (sink_)
            retiringSink_ = std::move(sink_);
    }
    changes_.signal();
    if (controller_ != nullptr) {
        controller_->requestStop(0);
        tThreadControllerFactory::destroy(controller_, nullptr); // returns once the body has
        controller_ = nullptr;
    }
    SinkPtr retired;
    SinkPtr advisedMeanwhile; // by the sink itself, from its callback, during the drain
    NotificationStateGuard guard(inventory_, changes_);
    retired = std::move(retiringSink_);
    advisedMeanwhile = std::move(sink_);
    changes_.clear();
    withdrawing_ = false;
}

HRESULT ZUVORNSysApiExpert::startWorker(const SinkPtr &incoming) {
    {
        NotificationStateGuard guard(inventory_, changes_);
        sink_ = incoming;
        // Set before the worker exists, so that its body never sees it clear at its start.
        running_.store(true);
    }
    const tThreadControllerFactory::tParam param{1, static_cast<iThread *>(this), 0, 0, 0};
    controller_ = tThreadControllerFactory::create(param, nullptr);
    if (controller_ != nullptr)
        return S_OK;
    SinkPtr refused;
    NotificationStateGuard guard(inventory_, changes_);
    running_.store(false);
    refused = std::move(sink_);
    changes_.clear();
    return E_FAIL;
}

// On the worker thread, from inside the sink's callback: the worker is busy with that call, so
// nothing here may wait for it.
HRESULT ZUVORNSysApiExpert::adviseFromWorker(const SinkPtr &incoming) {
    SinkPtr released;
    SinkPtr retired;
    NotificationStateGuard guard(inventory_, changes_);
    if (incoming) {
        released = incoming;
        std::swap(released, sink_);
        // Withdrawn earlier in this same callback: the worker has not left its loop yet and simply
        // carries on. A host thread that is withdrawing meanwhile wins and releases this sink.
        if (!withdrawing_)
            running_.store(true);
        return S_OK;
    }
    // The worker leaves once this callback returns; nothing queued is delivered any more. Its
    // controller is destroyed by the next Advise on a host thread or by the expert's destruction.
    running_.store(false);
    released = std::move(sink_);
    retired = std::move(retiringSink_);
    changes_.clear();
    return S_OK;
}

uint32_t ZUVORNSysApiExpert::run(uint32_t) {
    bool expertGone = false;
    workerSawExpertGo_ = &expertGone;
    workerThread_.store(GetCurrentThreadId());
    try {
        // Running is tested only before each wait, so a stop request lets every change already
        // queued be delivered first.
        while (running_.load()) {
            changes_.wait();
            if (!drainUnlessGone(expertGone))
                return 0;
        }
        // A withdrawal may come before the body first gets here; what was queued until then is
        // still delivered.
        if (!drainUnlessGone(expertGone))
            return 0;
    } catch (...) {
        // A failed wait ends the worker.
    }
    workerThread_.store(0);
    workerSawExpertGo_ = nullptr;
    return 0;
}

// False when the expert was destroyed during a sink call; nothing of it may be touched then.
bool ZUVORNSysApiExpert::drainUnlessGone(const bool &expertGone) {
    for (;;) {
        const bool more = deliverNextChange();
        if (expertGone)
            return false;
        if (!more)
            return true;
    }
}

// On the worker thread the sink held the last reference and let it go during its call: the
// worker cannot wait for itself, so its controller is let go without waiting (the runtime
// detaches a controller destroyed by its own body) and the body leaves without touching this
// object again.
void ZUVORNSysApiExpert::withdrawForDestruction() {
    if (workerThread_.load() != GetCurrentThreadId()) {
        Advise(nullptr);
        return;
    }
    adviseFromWorker(SinkPtr());
    *workerSawExpertGo_ = true;
    if (controller_ != nullptr)
        tThreadControllerFactory::destroy(std::exchange(controller_, nullptr), nullptr);
}

// One record to the current sink; false once the queue is empty, or when memory runs out, which
// loses that change and sends the worker back to waiting.
bool ZUVORNSysApiExpert::deliverNextChange() {
    SinkPtr sink;
    std::optional<ChangeRecord> change;
    try {
        {
            Brindle::CzuLock guard(changes_.lock());
            change = changes_.popFront();
            if (!change)
                return false;
            sink = sink_ ? sink_ : retiringSink_;
        }
        if (!sink)
            return true; // withdrawn from inside the callback: the record goes unreported
        const zu::com::CZUComPtr<IkxSysEnumStringList> names = oneNameEnumerator(std::move(change->name));
        sink->OnDeviceChange(static_cast<IkxSysExpert *>(this), change->kind, names.get());
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace zu::expert
