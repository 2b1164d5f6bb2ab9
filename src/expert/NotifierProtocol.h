// What change notification does, as a table: from the state it is in and what just happened, the
// state it goes to, which sinks it lets go, and what the thread that applied it does next. No
// threads and no locks here; ChangeNotifier applies a step under the queue lock and releases what
// the step lets go after unlocking.
//
//   idle        no sink, no worker
//   running     a sink and a worker; the observers' changes are queued for that sink
//   withdrawing a host thread waits for the worker to leave; it first tells the withdrawn
//               ("retiring") sink what was queued before
//   ended       the worker's body is leaving or has left (withdrawn from inside the sink's callback,
//               or its wait failed); its controller is still to be destroyed by a host thread
//   closed      the expert's last reference went: no sink call starts, nothing is queued
#pragma once

#include <cstdint>

namespace zu::expert::notifier {

enum class State : uint8_t { idle, running, withdrawing, ended, closed };
constexpr int kStateCount = 5;

enum class Event : uint8_t {
    hostAdvises,    // Advise(sink) on a host thread
    hostWithdraws,  // Advise(null) on a host thread
    workerJoined,   // a host thread destroyed the worker's controller: the body has returned
    workerRefused,  // the runtime gave no controller for a new worker
    sinkAdvises,    // Advise(sink) from inside the sink's callback, on the worker thread
    sinkWithdraws,  // Advise(null) from inside the sink's callback
    bodyEnds,       // the body leaves (the state no longer keeps it, or its wait failed)
    hostCloses,     // the expert's final release on a host thread
    workerCloses,   // the expert's final release on the worker thread
    startHolds,     // a Start begins: what it finds is held back until it succeeded
    startPublishes, // the Start succeeded
    startDrops,     // the Start failed
};
constexpr int kEventCount = 12;

// Their names, for messages.
const char *nameOf(State state) noexcept;
const char *nameOf(Event event) noexcept;

// What the applying code does, besides entering the next state. Sinks are let go after the lock.
enum Action : uint16_t {
    kNothing = 0,
    kReleaseAdvised = 1 << 0,  // let go of the advised sink
    kReleaseRetiring = 1 << 1, // let go of the retiring sink
    kRetire = 1 << 2,          // the advised sink becomes the retiring one
    kAdopt = 1 << 3,           // the incoming sink becomes the advised one
    kDropQueued = 1 << 4,      // the records not yet delivered are dropped
    kWake = 1 << 5,            // signal the worker, so that it reads the state
    kStartWorker = 1 << 6,     // host: start a worker for the advised sink
    kJoinWorker = 1 << 7,      // host: stop and destroy the controller (waits for the body), then
                               // apply workerJoined, then the same event again (applyJoining)
    kLetWorkerGo = 1 << 8,     // worker thread: the body lets its controller go at its exit and
                               // touches nothing of the expert again
    kRefuse = 1 << 9,          // Advise answers E_FAIL
    kHold = 1 << 10,           // the queue holds back the records pushed from now on
    kPublishHeld = 1 << 11,    // the held records join the queue (the worker is woken for them)
    kDropHeld = 1 << 12,       // the held records are dropped; those from before the hold stay
    kUnreachable = 1 << 13,    // no thread can bring this event in this state: nothing is done
};

struct Step {
    State next;
    uint16_t actions;

    constexpr bool has(Action action) const noexcept { return (actions & action) != 0; }
    friend constexpr bool operator==(const Step &a, const Step &b) noexcept {
        return a.next == b.next && a.actions == b.actions;
    }
};

Step step(State state, Event event) noexcept;

// A host thread's event, as ChangeNotifier and the tests apply it: while the step asks for the
// worker to be joined, `join()` waits for it, then workerJoined and the same event again are
// applied. `apply(event)` takes one step and answers it.
template <class Apply, class Join> Step applyJoining(Event event, Apply &&apply, Join &&join) {
    Step taken = apply(event);
    while (taken.has(kJoinWorker)) {
        join();
        apply(Event::workerJoined);
        taken = apply(event);
    }
    return taken;
}

// Which sink the worker calls with its next record: the advised one while running, the retiring
// one while withdrawing, none otherwise (the record is dropped then).
enum class Callee : uint8_t { none, advised, retiring };
Callee calleeIn(State state) noexcept;

// What the worker does once the records it took are delivered.
enum class AfterDrain : uint8_t { wait, drainAgain, leave };
AfterDrain afterDrain(State state, bool recordsWaiting) noexcept;

// Whether the observers' changes are queued.
constexpr bool queuesChanges(State state) noexcept { return state == State::running; }

} // namespace zu::expert::notifier
