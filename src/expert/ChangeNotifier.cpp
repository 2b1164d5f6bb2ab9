// The threads of change notification. After each wake-up the worker drains the queue to its end,
// taking out all records queued so far in one turn of the lock, and calls the sink once per
// record outside every lock. Before every call it reads the state (again under the lock once a
// step was taken since it last did) and takes a reference to the expert for the call.
#include "expert/ChangeNotifier.h"

#include <utility>

#include "brindle/CzuLock.h"
#include "expert/ChangeEnumerator.h"
#include "expert/FinishedControllers.h"
#include "expert/ModuleReference.h"
#include "runtime/tThreadControllerFactory.h"

namespace zu::expert {

using notifier::Event;
using notifier::Step;

namespace {

// Host code, which must not throw: an exception cannot cross the interface (the host's compiler
// need not be the module's, and on 32-bit Windows it cannot even unwind through the module), so
// one that leaves the sink ends the process here, on every build alike.
void tellSink(IkxSysExpertPlugPlaySink &sink, IkxSysExpert &expert, ULONG kind, IkxSysEnumStringList *names) noexcept {
    sink.OnDeviceChange(&expert, kind, names);
}

} // namespace

// The sink the worker calls, with its own reference, the step count it read the state at, and
// the enumerator it hands over. It lasts one drain.
struct ChangeNotifier::Delivery {
    SinkPtr sink;
    uint32_t readAt = 0;
    bool read = false;
    ChangeEnumerator names;
};

ChangeNotifier::ChangeNotifier(IkxSysExpert &expert, zu::com::CZUComObjectRootBase &references)
    : expert_(expert), references_(references) {}

ChangeNotifier::~ChangeNotifier() { close(); }

bool ChangeNotifier::onWorkerThread() const noexcept { return workerThread_.load() == GetCurrentThreadId(); }

Step ChangeNotifier::apply(Event event, SinkPtr *incoming) noexcept {
    SinkPtr letGoAdvised; // released last, since a release may call into the host
    SinkPtr letGoRetiring;
    Step step{};
    bool wake = false;
    {
        const Brindle::CzuLock guard = changes_.lock();
        step = notifier::step(state_.load(), event);
        if (step.has(notifier::kReleaseAdvised))
            letGoAdvised = std::move(sink_);
        if (step.has(notifier::kReleaseRetiring))
            letGoRetiring = std::move(retiringSink_);
        if (step.has(notifier::kRetire))
            retiringSink_ = std::move(sink_);
        if (step.has(notifier::kAdopt) && incoming != nullptr)
            sink_ = std::move(*incoming);
        if (step.has(notifier::kDropQueued)) {
            changes_.clear();
            if (onWorkerThread())
                delivering_.clear(); // the worker is in a callback, between two of these records
        }
        if (step.has(notifier::kLetWorkerGo))
            letWorkerGo();
        if (step.has(notifier::kHold))
            changes_.hold();
        if (step.has(notifier::kPublishHeld))
            wake = changes_.publishHeld();
        if (step.has(notifier::kDropHeld))
            wake = changes_.dropHeld();
        state_.store(step.next);
        steps_.fetch_add(1);
    }
    if (wake || step.has(notifier::kWake))
        changes_.signal();
    return step;
}

HRESULT ChangeNotifier::answerOf(const Step &step) noexcept {
    return step.has(notifier::kRefuse) || step.has(notifier::kUnreachable) ? E_FAIL : S_OK;
}

HRESULT ChangeNotifier::applyOnHost(Event event, SinkPtr *incoming) noexcept {
    const Step step = notifier::applyJoining(
        event, [&](Event applied) { return apply(applied, applied == event ? incoming : nullptr); },
        [&] { joinWorker(); });
    if (step.has(notifier::kStartWorker))
        return startWorker();
    return answerOf(step);
}

HRESULT ChangeNotifier::advise(IkxSysExpertPlugPlaySink *sink) noexcept {
    SinkPtr incoming(sink); // its reference is taken here, outside every lock
    if (onWorkerThread())
        return answerOf(apply(sink ? Event::sinkAdvises : Event::sinkWithdraws, &incoming));
    destroyFinishedController();
    Brindle::CzuLock serialised(adviseLock_);
    return applyOnHost(sink ? Event::hostAdvises : Event::hostWithdraws, &incoming);
}

// The worker holds a reference to the module until a host thread destroyed its controller.
HRESULT ChangeNotifier::startWorker() noexcept {
    if (takeModuleReference()) {
        const tThreadControllerFactory::tParam param{1, this, 0, 0, 0};
        if (iThreadController *controller = tThreadControllerFactory::create(param, nullptr)) {
            controller_.store(controller);
            return S_OK;
        }
        dropModuleReference();
    }
    apply(Event::workerRefused);
    return E_FAIL;
}

// Returns once the body has returned.
void ChangeNotifier::joinWorker() noexcept {
    iThreadController *controller = controller_.exchange(nullptr);
    if (controller == nullptr)
        return;
    controller->requestStop(0);
    if (!workerEnd_.threadEnded()) {
        // This thread holds what the worker's thread needs to end (see WorkerThreadEnd.h): the
        // body has returned, and a later host call destroys the controller, with the module
        // reference its worker holds.
        keepFinishedController(controller);
        return;
    }
    tThreadControllerFactory::destroy(controller, nullptr);
    dropModuleReference();
}

// Under the queue lock, on the worker thread, as the expert ends there: the body takes its
// controller with it, to leave for a host thread at its exit.
void ChangeNotifier::letWorkerGo() noexcept {
    exit_->expertGone = true;
    if (iThreadController *controller = controller_.exchange(nullptr))
        exit_->controller = controller;
}

void ChangeNotifier::noteChange(ULONG kind, uint32_t identifier, bool wakeEvenIfDropped) noexcept {
    if (!notifier::queuesChanges(state_.load(std::memory_order_relaxed)))
        return; // read again under the lock below; this only spares a lock turn for nobody
    bool wake = wakeEvenIfDropped;
    try {
        const Brindle::CzuLock guard = changes_.lock();
        if (!notifier::queuesChanges(state_.load()))
            return;
        // Wakes the worker only for a record that lands in an empty queue: the worker drains the
        // queue to its end after every wake-up.
        wake = changes_.push(guard, ChangeRecord{kind, identifier});
    } catch (...) {
        // The record is dropped; the inventory has been brought up to date already.
    }
    if (wake)
        changes_.signal();
}

void ChangeNotifier::holdChanges() noexcept { apply(Event::startHolds); }

void ChangeNotifier::publishHeldChanges() noexcept { apply(Event::startPublishes); }

void ChangeNotifier::dropHeldChanges() noexcept { apply(Event::startDrops); }

void ChangeNotifier::close() noexcept {
    if (state_.load() == notifier::State::closed)
        return; // closed already: the destructor's close must not collect a worker the first left
    if (onWorkerThread()) {
        apply(Event::workerCloses);
        return;
    }
    destroyFinishedController();
    applyOnHost(Event::hostCloses, nullptr);
}

uint32_t ChangeNotifier::run(uint32_t) {
    WorkerExit exit;
    exit_ = &exit;
    workerThread_.store(GetCurrentThreadId());
    workerEnd_.bodyBegins();
    try {
        for (auto next = notifier::AfterDrain::drainAgain; next != notifier::AfterDrain::leave; next = afterDrain()) {
            if (next == notifier::AfterDrain::wait)
                changes_.wait();
            if (!drain(exit))
                break;
        }
    } catch (...) {
        // The wait failed: the body ends, and endOfBody tells the state so.
    }
    if (!exit.expertGone)
        endOfBody(exit);
    if (!exit.expertGone)
        workerEnd_.bodyReturns(); // a host thread that joins may free the expert from here on
    // Nothing of the expert may be touched from here on.
    if (exit.controller != nullptr)
        keepFinishedController(exit.controller);
    return 0;
}

// False when the expert ended meanwhile; nothing of it may be touched then.
bool ChangeNotifier::drain(const WorkerExit &exit) {
    Delivery delivery;
    bool more = true;
    while (more) {
        more = deliverNext(delivery);
        if (exit.expertGone)
            return false;
    }
    delivery.names.letGo();
    SinkPtr called = std::move(delivery.sink);
    called.reset(); // may hold the expert's last reference
    return !exit.expertGone;
}

// One record to the sink the state names; false once nothing is left to deliver. Every release
// here may be the expert's last, so each is the last thing done before returning. A change whose
// enumerator cannot be made for lack of memory is lost, and the worker goes on with the next.
bool ChangeNotifier::deliverNext(Delivery &delivery) {
    if (!takeRecords(delivery))
        return false;
    if (SinkPtr replaced = followState(delivery)) {
        replaced.reset();
        return true;
    }
    if (!delivery.sink) {
        delivering_.clear(); // withdrawn at once, or closed: left untold
        return false;
    }
    const ChangeRecord change = delivering_.front();
    delivering_.pop_front();
    IkxSysEnumStringList *names = nullptr;
    try {
        names = delivery.names.naming(change.identifier);
    } catch (...) {
        return true;
    }
    if (!references_.tryAddRef()) {
        delivering_.clear(); // the expert's final release has begun: it closes us
        return false;
    }
    IkxSysExpert &expert = expert_;
    tellSink(*delivery.sink.get(), expert, change.kind, names);
    expert.Release();
    return true;
}

// The records come first: a worker with nothing to deliver does not even take a reference to the
// sink (the queue holds records only while some sink is to hear of them).
bool ChangeNotifier::takeRecords(Delivery &delivery) {
    if (!delivering_.empty())
        return true;
    delivery.names.letGo(); // one enumerator per batch: the worker keeps none while it waits
    if (!changes_.mayHoldRecords())
        return false;
    changes_.takeAll(delivering_);
    return !delivering_.empty();
}

// Brings the sink called up to the state; answers the one it no longer calls, for release.
ChangeNotifier::SinkPtr ChangeNotifier::followState(Delivery &delivery) {
    if (delivery.read && steps_.load() == delivery.readAt)
        return {};
    const Brindle::CzuLock guard = changes_.lock();
    delivery.readAt = steps_.load();
    delivery.read = true;
    IkxSysExpertPlugPlaySink *current = nullptr;
    switch (notifier::calleeIn(state_.load())) {
    case notifier::Callee::advised:
        current = sink_.get();
        break;
    case notifier::Callee::retiring:
        current = retiringSink_.get();
        break;
    case notifier::Callee::none:
        break;
    }
    if (current == delivery.sink.get())
        return {};
    SinkPtr replaced = std::move(delivery.sink);
    delivery.sink = SinkPtr(current);
    return replaced;
}

notifier::AfterDrain ChangeNotifier::afterDrain() {
    const Brindle::CzuLock guard = changes_.lock();
    return notifier::afterDrain(state_.load(), changes_.mayHoldRecords());
}

// However the body ends, the state no longer says running. The sink is let go while this is
// still known as the worker thread, since its release may be the expert's last.
void ChangeNotifier::endOfBody(const WorkerExit &exit) noexcept {
    apply(Event::bodyEnds);
    if (exit.expertGone)
        return;
    const Brindle::CzuLock guard = changes_.lock();
    delivering_.clear();
    workerThread_.store(0);
}

} // namespace zu::expert
