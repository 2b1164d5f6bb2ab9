// The state transitions of change notification and the worker's body. After each wake-up the
// worker drains the queue to its end, taking out all records queued so far in one turn of the
// lock, and calls the sink once per record outside every lock, holding a reference of its own to
// the sink until the drain ends. It reads the state again, under the lock, only after it changed.
//
// Advise on a host thread is serialised by the Advise lock and may wait for the worker. Advise
// from inside the sink's callback runs on the worker thread and never waits: it only changes the
// state, which the worker reads before its next call.
#include "expert/ChangeNotifier.h"

#include <memory>
#include <utility>

#include "brindle/CzuLock.h"
#include "com/CkxSysEnumItemNamesSTL.h"
#include "com/EnumContainers.h"
#include "com/RuntimeAllocator.h"
#include "com/StatusBoundary.h"
#include "devices/ItemName.h"
#include "expert/ModulePin.h"
#include "runtime/tThreadControllerFactory.h"

namespace zu::expert {
namespace {

struct NameListDeleter {
    void operator()(zu::com::ItemNameList *list) const noexcept { zu::com::deleteRuntimeObject(list); }
};

// The enumerator the sink is handed with each change, naming that one device. A sink that kept no
// reference to the last one is handed it again, with the next name and from its start, so that the
// records taken out of the queue together make one enumerator rather than one each; otherwise a
// new one is made.
class ChangeEnumerator {
public:
    // Throws when a new enumerator cannot be made; then this holds none.
    IkxSysEnumStringList *naming(zu::tsq::WideString &&name) {
        if (enumerator_ && heldHereAlone()) {
            names_->front() = std::move(name);
            enumerator_->Reset();
            return enumerator_.get();
        }
        enumerator_.reset();
        std::unique_ptr<zu::com::ItemNameList, NameListDeleter> names(
            zu::com::newRuntimeObject<zu::com::ItemNameList>());
        names->push_back(std::move(name));
        enumerator_ = zu::com::CZUComPtr<IkxSysEnumStringList>::attach(zu::com::makeItemNameEnumerator(names.get()));
        names_ = names.release(); // the enumerator owns the list now
        return enumerator_.get();
    }

    // Releases this reference; never allocates.
    void letGo() noexcept { enumerator_.reset(); }

private:
    // Nobody else holds a reference, a clone of it included (a clone keeps its source alive), so
    // nobody else may touch it any more.
    bool heldHereAlone() const noexcept {
        enumerator_->AddRef();
        return enumerator_->Release() == 1;
    }

    zu::com::CZUComPtr<IkxSysEnumStringList> enumerator_;
    zu::com::ItemNameList *names_ = nullptr; // the enumerator's own list
};

} // namespace

// The sink the worker calls, with its own reference, the count of state changes it was read at,
// and the enumerator it is handed. It lasts one drain.
struct ChangeNotifier::CalledSink {
    SinkPtr sink;
    uint32_t readAt = 0;
    bool read = false;
    ChangeEnumerator names;
};

ChangeNotifier::ChangeNotifier(IkxSysExpert &expert) : expert_(expert) {}

ChangeNotifier::~ChangeNotifier() { close(); }

bool ChangeNotifier::onWorkerThread() const noexcept { return workerThread_.load() == GetCurrentThreadId(); }

void ChangeNotifier::enter(State next) noexcept {
    state_.store(next, std::memory_order_relaxed);
    stateChanges_.fetch_add(1, std::memory_order_release);
}

// The records waiting in the queue; those the worker took out already are its own to drop.
void ChangeNotifier::dropQueued() noexcept { changes_.clear(); }

HRESULT ChangeNotifier::advise(IkxSysExpertPlugPlaySink *sink) noexcept {
    return zu::com::statusBoundary([&] {
        const SinkPtr incoming(sink);
        return onWorkerThread() ? adviseFromWorker(incoming) : adviseFromHost(incoming);
    });
}

HRESULT ChangeNotifier::adviseFromHost(const SinkPtr &incoming) {
    Brindle::CzuLock serialised(adviseLock_);
    if (incoming && replaceWhileRunning(incoming))
        return S_OK;
    withdraw();
    return incoming ? startWorker(incoming) : S_OK;
}

// A running worker keeps running and calls the new sink from its next change on.
bool ChangeNotifier::replaceWhileRunning(const SinkPtr &incoming) {
    SinkPtr replaced; // released after the lock, since a release may call into the host
    Brindle::CzuLock guard(changes_.lock());
    if (state_.load() != State::running)
        return false;
    replaced = incoming;
    std::swap(replaced, sink_);
    enter(State::running);
    return true;
}

// Withdraws any sink and collects any worker, letting a running one tell the sink first of every
// change queued before. Afterwards: idle, with an empty queue.
void ChangeNotifier::withdraw() noexcept {
    {
        Brindle::CzuLock guard(changes_.lock());
        if (state_.load() == State::running) {
            retiringSink_ = std::move(sink_);
            enter(State::withdrawing);
        }
    }
    changes_.signal();
    collectController();
    SinkPtr retired;
    SinkPtr advisedMeanwhile;
    Brindle::CzuLock guard(changes_.lock());
    retired = std::move(retiringSink_);
    advisedMeanwhile = std::move(sink_);
    dropQueued();
    if (state_.load() != State::closed)
        enter(State::idle);
}

HRESULT ChangeNotifier::startWorker(const SinkPtr &incoming) {
    {
        Brindle::CzuLock guard(changes_.lock());
        if (state_.load() == State::closed)
            return E_FAIL;
        sink_ = incoming;
        // Before the worker exists, so that its body never finds the state idle at its start.
        enter(State::running);
    }
    const tThreadControllerFactory::tParam param{1, this, 0, 0, 0};
    controller_ = tThreadControllerFactory::create(param, nullptr);
    if (controller_ != nullptr)
        return S_OK;
    SinkPtr refused;
    Brindle::CzuLock guard(changes_.lock());
    refused = std::move(sink_);
    dropQueued();
    enter(State::idle);
    return E_FAIL;
}

// Both calls return once the body has returned.
void ChangeNotifier::collectController() noexcept {
    if (controller_ == nullptr)
        return;
    controller_->requestStop(0);
    tThreadControllerFactory::destroy(controller_, nullptr);
    controller_ = nullptr;
}

// On the worker thread, from inside the sink's callback: the worker is busy with that call, so
// nothing here may wait for it.
HRESULT ChangeNotifier::adviseFromWorker(const SinkPtr &incoming) noexcept {
    SinkPtr released;
    Brindle::CzuLock guard(changes_.lock());
    switch (state_.load()) {
    case State::running:
        released = incoming;
        std::swap(released, sink_);
        if (incoming) {
            enter(State::running);
            return S_OK;
        }
        // The worker leaves once this callback returns; nothing queued is delivered any more.
        // Its controller is collected by the next Advise on a host thread or by the release.
        dropQueued();
        delivering_.clear(); // the worker is in this callback, between two of these records
        enter(State::ended);
        return S_OK;
    case State::ended: // withdrawn earlier in this same callback: the worker simply carries on
        if (incoming) {
            sink_ = incoming;
            enter(State::running);
        }
        return S_OK;
    case State::withdrawing: // a host thread is withdrawing and wins; a withdrawal here ends the
                             // delivery of what is left at once
        if (!incoming) {
            released = std::move(retiringSink_);
            dropQueued();
            delivering_.clear();
            enter(State::withdrawing);
        }
        return S_OK;
    case State::closed:
        return incoming ? E_FAIL : S_OK;
    case State::idle:
        break;
    }
    return S_OK;
}

void ChangeNotifier::noteChange(ULONG kind, uint32_t identifier, bool wakeEvenIfDropped) noexcept {
    if (state_.load(std::memory_order_relaxed) != State::running)
        return; // read again under the lock below; this only spares making a record for nobody
    bool wake = wakeEvenIfDropped;
    try {
        ChangeRecord record{kind, zu::devices::makeItemName(identifier)};
        Brindle::CzuLock guard(changes_.lock());
        if (state_.load() != State::running)
            return;
        // Wakes the worker only for a record that lands in an empty queue: the worker drains the
        // queue to its end after every wake-up.
        wake = changes_.push(std::move(record));
    } catch (...) {
        // The record is dropped; the inventory has been brought up to date already.
    }
    if (wake)
        changes_.signal();
}

void ChangeNotifier::close() noexcept {
    SinkPtr advised; // both released last, when no call of the worker can start any more
    SinkPtr retiring;
    const bool fromWorker = onWorkerThread();
    {
        Brindle::CzuLock guard(changes_.lock());
        if (state_.load() == State::closed && controller_ == nullptr)
            return;
        advised = std::move(sink_);
        retiring = std::move(retiringSink_);
        dropQueued();
        if (fromWorker)
            delivering_.clear();
        enter(State::closed);
    }
    if (fromWorker) {
        letWorkerGo();
        return;
    }
    changes_.signal();
    collectController(); // waits for a call in progress
}

// The expert is destroyed on the worker thread, during a sink call or a release the worker made:
// the worker cannot wait for itself, so its controller is let go without waiting (the runtime
// detaches a controller destroyed by its own body), the body leaves without touching this object
// again, and the module stays loaded for the code the body still runs on its way out.
void ChangeNotifier::letWorkerGo() noexcept {
    *destroyedFlag_ = true;
    pinModuleForTheProcess();
    if (controller_ != nullptr)
        tThreadControllerFactory::destroy(std::exchange(controller_, nullptr), nullptr);
}

uint32_t ChangeNotifier::run(uint32_t) {
    bool destroyed = false;
    destroyedFlag_ = &destroyed;
    workerThread_.store(GetCurrentThreadId());
    try {
        for (Next next = Next::drain; next != Next::leave; next = nextStep()) {
            if (next == Next::wait)
                changes_.wait();
            if (!drain(destroyed))
                return 0;
        }
    } catch (...) {
        // The wait failed: the body ends, and endOfBody tells the state so.
    }
    endOfBody(destroyed);
    return 0;
}

// False when the expert was destroyed meanwhile; nothing of it may be touched then.
bool ChangeNotifier::drain(const bool &destroyed) {
    CalledSink called;
    for (;;) {
        SinkPtr replaced;
        const bool more = deliverNext(called, replaced);
        replaced.reset(); // may call into the host
        if (destroyed)
            return false;
        if (!more)
            break;
    }
    called.sink.reset();
    return !destroyed;
}

// One record to the sink the state names; false once nothing is left to deliver. A change whose
// enumerator cannot be made for lack of memory is lost, and the worker goes on with the next.
// The records come first: a worker with nothing to deliver does not even take a reference to the
// sink (the queue holds records only while some sink is to hear of them).
bool ChangeNotifier::deliverNext(CalledSink &called, SinkPtr &replaced) {
    if (delivering_.empty()) {
        called.names.letGo(); // one enumerator per batch: the worker keeps none while it waits
        if (!changes_.mayHoldRecords())
            return false;
        changes_.takeAll(delivering_);
        if (delivering_.empty())
            return false;
    }
    followState(called, replaced);
    if (!called.sink) {
        delivering_.clear(); // withdrawn at once, or closed: left unreported
        return false;
    }
    ChangeRecord change = std::move(delivering_.front());
    delivering_.pop_front();
    try {
        called.sink->OnDeviceChange(&expert_, change.kind, called.names.naming(std::move(change.name)));
    } catch (...) {
    }
    return true;
}

// The advised sink while running, the withdrawn one while withdrawing, none otherwise.
void ChangeNotifier::followState(CalledSink &called, SinkPtr &replaced) {
    if (called.read && stateChanges_.load(std::memory_order_acquire) == called.readAt)
        return;
    Brindle::CzuLock guard(changes_.lock());
    called.readAt = stateChanges_.load(std::memory_order_acquire);
    called.read = true;
    const State state = state_.load();
    IkxSysExpertPlugPlaySink *current =
        state == State::running ? sink_.get() : state == State::withdrawing ? retiringSink_.get() : nullptr;
    if (current != called.sink.get()) {
        replaced = std::move(called.sink);
        called.sink = SinkPtr(current);
    }
}

// Running: wait for the next change. Withdrawing: drain again while records queued before the
// withdrawal are left, then leave. Otherwise leave.
ChangeNotifier::Next ChangeNotifier::nextStep() {
    Brindle::CzuLock guard(changes_.lock());
    switch (state_.load()) {
    case State::running:
        return Next::wait;
    case State::withdrawing:
        return changes_.mayHoldRecords() ? Next::drain : Next::leave;
    default:
        return Next::leave;
    }
}

// However the body ends, the state no longer says running: a failed wait ends it as a
// withdrawal from the callback does, and the next Advise starts a new worker.
// The sink is let go while this is still known as the worker thread, since its release may be
// the expert's last.
void ChangeNotifier::endOfBody(const bool &destroyed) noexcept {
    SinkPtr released;
    {
        Brindle::CzuLock guard(changes_.lock());
        if (state_.load() == State::running) {
            released = std::move(sink_);
            dropQueued();
            enter(State::ended);
        }
    }
    released.reset();
    if (destroyed)
        return;
    Brindle::CzuLock guard(changes_.lock());
    delivering_.clear();
    workerThread_.store(0);
}

} // namespace zu::expert
