// Change notification: the host's plug-and-play sink, the queue of changes the observers fill,
// and the worker that tells the sink of each one, on a thread run by the runtime's thread
// controller. What it does in each state is the table of NotifierProtocol.h; this class applies
// it under the queue lock and runs the threads. Lock order: see brindle/LockOrder.h.
#pragma once

#include <atomic>
#include <cstdint>

#include <winapi.h>

#include "brindle/CzuCS.h"
#include "com/CZUComObjectRoot.h"
#include "com/CZUComPtr.h"
#include "expert/ChangeQueue.h"
#include "expert/NotifierProtocol.h"
#include "expert/WorkerThreadEnd.h"
#include "kxsys/kxSysInterfaces.h"
#include "runtime/iThread.h"

class iThreadController;

namespace zu::expert {

class ChangeNotifier final : public iThread {
public:
    // `expert` is what the sink is handed with each change; `references` is its count, of which
    // the worker takes one for each call. Throws when the queue's event or a lock cannot be made.
    ChangeNotifier(IkxSysExpert &expert, zu::com::CZUComObjectRootBase &references);
    ChangeNotifier(const ChangeNotifier &) = delete;
    ChangeNotifier &operator=(const ChangeNotifier &) = delete;
    // Closes first if close() was not called.
    ~ChangeNotifier();

    // IkxSysExpertPlugPlay::Advise. A sink starts notification, or replaces the sink of a running
    // worker; null withdraws it. S_OK, or E_FAIL when no worker can be started (or the expert is
    // closed). What a sink may do, and what then happens:
    //  - It is called on the worker thread only, one call at a time, with no lock of the module
    //    held, with the expert (of which the worker holds a reference for the call), the kind and
    //    an enumerator it may keep by taking a reference.
    //  - A host thread's Advise(new sink) or Advise(null): once it returns, the sink it replaced
    //    gets no call that had not begun (a call begins when the worker reads the state for it).
    //    Advise(null) returns after the changes queued before it were told and the worker left.
    //  - From inside its callback it may call Advise(null) (no further call, nothing queued is
    //    told, the worker leaves once the callback returns), Advise(another sink) (which gets the
    //    next change), or both in turn; such an Advise never waits.
    //  - It may take and drop references to the expert at any time and use it in the call. The
    //    expert's last reference may go inside the callback; it then ends on the worker thread
    //    after the call, no further call starts, and the worker's controller is destroyed by the
    //    next host thread that can wait (see FinishedControllers.h).
    // On a host thread it may first destroy a controller left by such a worker.
    HRESULT advise(IkxSysExpertPlugPlaySink *sink) noexcept;

    // From the observers, with the inventory lock held: queues the change while a sink is
    // advised. A record that cannot be made is dropped; `wakeEvenIfDropped` still wakes the
    // worker then.
    void noteChange(ULONG kind, uint32_t identifier, bool wakeEvenIfDropped) noexcept;

    // Around Start, as events of the table: changes noted meanwhile reach the sink only if the
    // Start succeeds; those queued before it are not held back.
    void holdChanges() noexcept;
    void publishHeldChanges() noexcept;
    void dropHeldChanges() noexcept;

    // The expert's final release: nothing queued is told any more and no sink is held afterwards;
    // on a host thread the worker is waited for, on the worker thread it is let go. Never
    // allocates; idempotent.
    void close() noexcept;

    // iThread slot 1: the worker's body.
    uint32_t run(uint32_t argument) override;

private:
    using SinkPtr = zu::com::CZUComPtr<IkxSysExpertPlugPlaySink>;
    struct Delivery;
    // The body's own record of how it ends, on its stack: when the expert ended on the worker
    // thread, the body touches nothing of it again and leaves its controller behind.
    struct WorkerExit {
        bool expertGone = false;
        iThreadController *controller = nullptr;
    };

    bool onWorkerThread() const noexcept;
    // The one place a step of the protocol is taken: under the queue lock, with the sinks it lets
    // go released after unlocking. `incoming` is moved from when the step adopts it.
    notifier::Step apply(notifier::Event event, SinkPtr *incoming = nullptr) noexcept;
    // Applies the event, doing on this host thread what the step asks of the worker.
    HRESULT applyOnHost(notifier::Event event, SinkPtr *incoming) noexcept;
    // What Advise answers for the step it took: an Advise the table refuses or cannot place fails.
    static HRESULT answerOf(const notifier::Step &step) noexcept;
    HRESULT startWorker() noexcept;
    void joinWorker() noexcept;
    void letWorkerGo() noexcept;

    bool drain(const WorkerExit &exit);
    bool deliverNext(Delivery &delivery);
    bool takeRecords(Delivery &delivery);
    SinkPtr followState(Delivery &delivery);
    notifier::AfterDrain afterDrain();
    void endOfBody(const WorkerExit &exit) noexcept;

    IkxSysExpert &expert_;
    zu::com::CZUComObjectRootBase &references_;
    ChangeQueue changes_;
    // Serialises Advise on host threads, including its wait for the worker.
    Brindle::CzuCS adviseLock_;

    // Written under the queue lock; the observers may read it without, to spare a record for nobody.
    std::atomic<notifier::State> state_{notifier::State::idle};
    SinkPtr sink_;         // the advised sink
    SinkPtr retiringSink_; // the withdrawn sink while withdrawing
    // Moves on with every step, so that the worker reads the state again, under the lock, only
    // after one.
    std::atomic<uint32_t> steps_{0};

    // Set by host threads under the Advise lock; taken by the final release.
    std::atomic<iThreadController *> controller_{nullptr};

    // When the worker's body returned and whether its thread ended, for the host thread that joins.
    WorkerThreadEnd workerEnd_;

    // The worker's own.
    std::atomic<DWORD> workerThread_{0};
    ChangeQueue::Records delivering_; // taken out of the queue, not yet delivered
    WorkerExit *exit_ = nullptr;
};

} // namespace zu::expert
