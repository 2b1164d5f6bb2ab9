// IkxSysExpertPlugPlay::Advise and the worker body that tells the host's sink of each change.
//
// One worker at most, run by the runtime's thread controller with the expert as its body. The
// observers queue a record and signal the event while a sink is set; after each wake-up the
// worker drains the queue to its end, taking out all records queued so far in one turn of the
// lock, and calls the sink once per record, outside every lock, holding a reference of its own
// to the sink until the drain ends. Taking records out one by one had the observers and the worker
// meet at the lock on nearly every record of a burst, and each meeting cost both a system call.
//
// Advise on a host thread is serialised by adviseLock_ and may wait for the worker. Advise from
// inside the sink's callback runs on the worker thread and never waits: it only changes the
// shared state, which the worker reads again before its next call whenever it changed.
#include <atomic>
#include <memory>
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

// Both locks in the one order the module uses: inventory, then queue. Whoever holds them may
// change the sinks, so the count of such changes moves on before the locks go.
class NotificationStateGuard {
public:
    NotificationStateGuard(zu::devices::DeviceInventory &inventory, ChangeQueue &changes,
                           std::atomic<uint32_t> &stateChanges)
        : inventory_(inventory.lock()), queue_(changes.lock()), stateChanges_(stateChanges) {}
    NotificationStateGuard(const NotificationStateGuard &) = delete;
    NotificationStateGuard &operator=(const NotificationStateGuard &) = delete;
    ~NotificationStateGuard() { stateChanges_.fetch_add(1, std::memory_order_release); }

private:
    Brindle::CzuLock inventory_;
    Brindle::CzuLock queue_;
    std::atomic<uint32_t> &stateChanges_;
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
    NotificationStateGuard guard(inventory_, changes_, sinkChanges_);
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
        NotificationStateGuard guard(inventory_, changes_, sinkChanges_);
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
    NotificationStateGuard guard(inventory_, changes_, sinkChanges_);
    retired = std::move(retiringSink_);
    advisedMeanwhile = std::move(sink_);
    changes_.clear();
    delivering_.clear(); // left over only by a worker whose wait failed
    withdrawing_ = false;
}

HRESULT ZUVORNSysApiExpert::startWorker(const SinkPtr &incoming) {
    {
        NotificationStateGuard guard(inventory_, changes_, sinkChanges_);
        sink_ = incoming;
        // Set before the worker exists, so that its body never sees it clear at its start.
        running_.store(true);
    }
    const tThreadControllerFactory::tParam param{1, static_cast<iThread *>(this), 0, 0, 0};
    controller_ = tThreadControllerFactory::create(param, nullptr);
    if (controller_ != nullptr)
        return S_OK;
    SinkPtr refused;
    NotificationStateGuard guard(inventory_, changes_, sinkChanges_);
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
    NotificationStateGuard guard(inventory_, changes_, sinkChanges_);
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
    delivering_.clear(); // the worker is in this callback, between two of these records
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

// The sink the worker calls, with its own reference, and the count of sink changes it was read
// at. It lasts one drain: once the queue is empty, the reference goes.
struct ZUVORNSysApiExpert::CalledSink {
    SinkPtr sink;
    uint32_t readAt = 0;
    bool read = false;
};

// False when the expert was destroyed during a sink call; nothing of it may be touched then.
bool ZUVORNSysApiExpert::drainUnlessGone(const bool &expertGone) {
    CalledSink called;
    for (;;) {
        const bool more = deliverNextChange(called);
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

// One record to the current sink; false once nothing is left to deliver, or when memory runs out,
// which loses that change and sends the worker back to waiting (records taken out already wait
// for the next signal, as queued ones do).
bool ZUVORNSysApiExpert::deliverNextChange(CalledSink &called) {
    SinkPtr replaced; // released after the lock, since a release may call into the host
    try {
        if (delivering_.empty()) {
            if (!changes_.mayHoldRecords())
                return false;
            changes_.takeAll(delivering_);
            if (delivering_.empty())
                return false;
        }
        ChangeRecord change = std::move(delivering_.front());
        delivering_.pop_front();
        followSinkChanges(called, replaced);
        if (!called.sink)
            return true; // withdrawn while this record was on its way: it goes unreported
        const zu::com::CZUComPtr<IkxSysEnumStringList> names = oneNameEnumerator(std::move(change.name));
        called.sink->OnDeviceChange(static_cast<IkxSysExpert *>(this), change.kind, names.get());
        return true;
    } catch (...) {
        return false;
    }
}

// The sink of a withdrawal still draining stands in for the advised one. Read under the queue lock
// when the sinks changed since the last reading, and only then.
void ZUVORNSysApiExpert::followSinkChanges(CalledSink &called, SinkPtr &replaced) {
    if (called.read && sinkChanges_.load(std::memory_order_acquire) == called.readAt)
        return;
    Brindle::CzuLock guard(changes_.lock());
    called.readAt = sinkChanges_.load(std::memory_order_acquire);
    called.read = true;
    IkxSysExpertPlugPlaySink *current = sink_ ? sink_.get() : retiringSink_.get();
    if (current != called.sink.get()) {
        replaced = std::move(called.sink);
        called.sink = SinkPtr(current);
    }
}

} // namespace zu::expert
