// Change notification: the host's plug-and-play sink, the queue of changes the observers fill,
// and the worker that tells the sink of each one, with the runtime's thread controller that runs
// it. One explicit state, changed in one place under the queue lock:
//
//   idle        no sink, no worker
//   running     a sink and a worker; the observers' changes are queued
//   withdrawing Advise(null) on a host thread: nothing new is queued, the worker tells the
//               withdrawn sink what was queued before, then leaves
//   ended       the worker's body has left or is leaving (withdrawn from inside the sink's
//               callback, or its wait failed); for the host this is "no worker": the next Advise
//               collects the finished controller first
//   closed      the expert's last reference went: no sink call starts any more, nothing is queued
//
// Lock order: the Advise lock (host threads only, never taken on the worker thread), then the
// inventory lock (the observers hold it when they note a change), then the queue lock. Nothing
// here takes the inventory lock. The sink is called on the worker thread with no lock held.
#pragma once

#include <atomic>
#include <cstdint>

#include <winapi.h>

#include "brindle/CzuCS.h"
#include "com/CZUComPtr.h"
#include "expert/ChangeQueue.h"
#include "kxsys/kxSysInterfaces.h"
#include "runtime/iThread.h"

class iThreadController;

namespace zu::expert {

class ChangeNotifier final : public iThread {
public:
    // `expert` is what the sink is handed with each change. Throws when the queue's event or a
    // lock cannot be made.
    explicit ChangeNotifier(IkxSysExpert &expert);
    ChangeNotifier(const ChangeNotifier &) = delete;
    ChangeNotifier &operator=(const ChangeNotifier &) = delete;
    // Closes first if close() was not called.
    ~ChangeNotifier();

    // IkxSysExpertPlugPlay::Advise: a sink starts notification (or replaces the sink of a running
    // worker), null withdraws it. S_OK, or E_FAIL when no worker can be started.
    HRESULT advise(IkxSysExpertPlugPlaySink *sink) noexcept;

    // From the observers, with the inventory lock held: queues the change while running. A record
    // that cannot be made is dropped; `wakeEvenIfDropped` still wakes the worker then.
    void noteChange(ULONG kind, uint32_t identifier, bool wakeEvenIfDropped) noexcept;

    // The expert's final release: nothing queued is delivered any more, a call in progress is
    // waited for (unless it is the caller's own: then the worker is let go and the module pinned),
    // and no sink is held afterwards. Never allocates; idempotent.
    void close() noexcept;

    // iThread slot 1: the worker's body.
    uint32_t run(uint32_t argument) override;

private:
    enum class State { idle, running, withdrawing, ended, closed };
    using SinkPtr = zu::com::CZUComPtr<IkxSysExpertPlugPlaySink>;
    struct CalledSink;

    bool onWorkerThread() const noexcept;
    HRESULT adviseFromHost(const SinkPtr &incoming);
    HRESULT adviseFromWorker(const SinkPtr &incoming) noexcept;
    bool replaceWhileRunning(const SinkPtr &incoming);
    void withdraw() noexcept;
    HRESULT startWorker(const SinkPtr &incoming);
    void collectController() noexcept;
    void letWorkerGo() noexcept;

    // Changes state_ under the queue lock; every change moves the count on for the worker.
    void enter(State next) noexcept;
    void dropQueued() noexcept;

    bool drain(const bool &destroyed);
    bool deliverNext(CalledSink &called, SinkPtr &replaced);
    void followState(CalledSink &called, SinkPtr &replaced);
    enum class Next { wait, drain, leave };
    Next nextStep();
    void endOfBody(const bool &destroyed) noexcept;

    IkxSysExpert &expert_;
    ChangeQueue changes_;
    // Serialises Advise on host threads, including its wait for the worker.
    Brindle::CzuCS adviseLock_;

    // Written under the queue lock; the observers may read it without, to spare a record for nobody.
    std::atomic<State> state_{State::idle};
    SinkPtr sink_;         // the advised sink while running
    SinkPtr retiringSink_; // the withdrawn sink while withdrawing
    // Moves on with every change of the above, so that the worker reads them again, under the
    // lock, only after one.
    std::atomic<uint32_t> stateChanges_{0};

    // Host threads under the Advise lock, and the final release.
    iThreadController *controller_ = nullptr;

    // The worker's own.
    std::atomic<DWORD> workerThread_{0};
    ChangeQueue::Records delivering_; // taken out of the queue, not yet delivered
    // Points at the body's own flag, set when the expert is destroyed on the worker thread: the
    // body then touches nothing of this object again.
    bool *destroyedFlag_ = nullptr;
};

} // namespace zu::expert
