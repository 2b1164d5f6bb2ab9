#include "expert/NotifierProtocol.h"

namespace zu::expert::notifier {
namespace {

using S = State;
constexpr uint16_t kLetGoOfBoth = kReleaseAdvised | kReleaseRetiring;
constexpr uint16_t kDropEverything = kLetGoOfBoth | kDropQueued;

// A cell no thread can reach; why is said beside its row. It keeps the state and does nothing,
// except in the rows of the final release and the join, where it still does what the release
// needs, should the reasoning beside it ever be wrong.
constexpr Step kNever{S::idle, kUnreachable};
constexpr Step never(State next, uint16_t actions) { return Step{next, uint16_t(actions | kUnreachable)}; }

// One row per event, in the order of Event, with a named cell per state.
struct Row {
    Event event;
    Step idle, running, withdrawing, ended, closed;
};

constexpr Row kRows[] = {
    // A running worker keeps running for the new sink; a finished one is collected first. A host
    // thread's Advise is serialised with every other (and waits out a withdrawal), and holds a
    // reference to the expert, so none comes while withdrawing or closed.
    {Event::hostAdvises,
     /* idle        */ {S::running, kAdopt | kStartWorker},
     /* running     */ {S::running, kReleaseAdvised | kAdopt},
     /* withdrawing */ kNever,
     /* ended       */ {S::withdrawing, kWake | kJoinWorker},
     /* closed      */ kNever},
    // The worker tells the retiring sink what was queued before, then leaves. Retried after the
    // join, it finds idle.
    {Event::hostWithdraws,
     /* idle        */ {S::idle, kNothing},
     /* running     */ {S::withdrawing, kRetire | kWake | kJoinWorker},
     /* withdrawing */ kNever,
     /* ended       */ {S::withdrawing, kWake | kJoinWorker},
     /* closed      */ kNever},
    // No worker any more. Only a host thread's join brings it, after a step that joins.
    {Event::workerJoined,
     /* idle        */ never(S::idle, kDropEverything),
     /* running     */ never(S::idle, kDropEverything),
     /* withdrawing */ {S::idle, kDropEverything},
     /* ended       */ never(S::idle, kDropEverything),
     /* closed      */ {S::closed, kNothing}},
    // Right after the step that asked for the worker.
    {Event::workerRefused,
     /* idle        */ kNever,
     /* running     */ {S::idle, kReleaseAdvised | kDropQueued | kRefuse},
     /* withdrawing */ kNever,
     /* ended       */ kNever,
     /* closed      */ kNever},
    // The next call goes to the new sink; a host's withdrawal under way wins. A sink is called
    // only while a worker runs and the expert lives.
    {Event::sinkAdvises,
     /* idle        */ kNever,
     /* running     */ {S::running, kReleaseAdvised | kAdopt},
     /* withdrawing */ {S::withdrawing, kNothing},
     /* ended       */ {S::running, kAdopt},
     /* closed      */ kNever},
    // Nothing queued is delivered any more; the worker leaves after this call unless the same
    // call advises again.
    {Event::sinkWithdraws,
     /* idle        */ kNever,
     /* running     */ {S::ended, kReleaseAdvised | kDropQueued},
     /* withdrawing */ {S::withdrawing, kReleaseRetiring | kDropQueued},
     /* ended       */ {S::ended, kNothing},
     /* closed      */ kNever},
    // A body runs only between its start and its join.
    {Event::bodyEnds,
     /* idle        */ kNever,
     /* running     */ {S::ended, kReleaseAdvised | kDropQueued},
     /* withdrawing */ {S::withdrawing, kNothing},
     /* ended       */ {S::ended, kNothing},
     /* closed      */ {S::closed, kNothing}},
    // The body is waited for; no call is in progress, since the worker holds a reference to the
    // expert for each. Retried after the join, it finds closed.
    {Event::hostCloses,
     /* idle        */ {S::closed, kDropEverything | kJoinWorker},
     /* running     */ {S::closed, kDropEverything | kWake | kJoinWorker},
     /* withdrawing */ never(S::closed, kDropEverything | kWake | kJoinWorker),
     /* ended       */ {S::closed, kDropEverything | kWake | kJoinWorker},
     /* closed      */ {S::closed, kNothing}},
    // The worker cannot wait for itself. It holds a reference for each call, so the last one goes
    // on it only after a call, which began while running or withdrawing.
    {Event::workerCloses,
     /* idle        */ never(S::closed, kDropEverything | kLetWorkerGo),
     /* running     */ {S::closed, kDropEverything | kLetWorkerGo},
     /* withdrawing */ never(S::closed, kDropEverything | kLetWorkerGo),
     /* ended       */ {S::closed, kDropEverything | kLetWorkerGo},
     /* closed      */ never(S::closed, kLetWorkerGo)},
    // A Start holds back what it finds until it knows whether it succeeded, whatever the sink's
    // state; a Start needs a reference to the expert, so none comes once it is closed.
    {Event::startHolds,
     /* idle        */ {S::idle, kHold},
     /* running     */ {S::running, kHold},
     /* withdrawing */ {S::withdrawing, kHold},
     /* ended       */ {S::ended, kHold},
     /* closed      */ kNever},
    {Event::startPublishes,
     /* idle        */ {S::idle, kPublishHeld},
     /* running     */ {S::running, kPublishHeld},
     /* withdrawing */ {S::withdrawing, kPublishHeld},
     /* ended       */ {S::ended, kPublishHeld},
     /* closed      */ kNever},
    {Event::startDrops,
     /* idle        */ {S::idle, kDropHeld},
     /* running     */ {S::running, kDropHeld},
     /* withdrawing */ {S::withdrawing, kDropHeld},
     /* ended       */ {S::ended, kDropHeld},
     /* closed      */ kNever},
};

constexpr bool rowsInEventOrder() {
    int i = 0;
    for (const Row &row : kRows)
        if (int(row.event) != i++)
            return false;
    return i == kEventCount;
}
static_assert(rowsInEventOrder(), "one row per event, in the order of Event");

constexpr Step cellOf(const Row &row, State state) {
    switch (state) {
    case S::idle:
        return row.idle;
    case S::running:
        return row.running;
    case S::withdrawing:
        return row.withdrawing;
    case S::ended:
        return row.ended;
    case S::closed:
        return row.closed;
    }
    return kNever;
}

} // namespace

const char *nameOf(State state) noexcept {
    static const char *const names[kStateCount] = {"idle", "running", "withdrawing", "ended", "closed"};
    return names[int(state)];
}

const char *nameOf(Event event) noexcept {
    static const char *const names[kEventCount] = {
        "hostAdvises", "hostWithdraws", "workerJoined", "workerRefused", "sinkAdvises",    "sinkWithdraws",
        "bodyEnds",    "hostCloses",    "workerCloses", "startHolds",    "startPublishes", "startDrops"};
    return names[int(event)];
}

Step step(State state, Event event) noexcept {
    const Step cell = cellOf(kRows[int(event)], state);
    return cell == kNever ? Step{state, kUnreachable} : cell;
}

Callee calleeIn(State state) noexcept {
    switch (state) {
    case State::running:
        return Callee::advised;
    case State::withdrawing:
        return Callee::retiring;
    default:
        return Callee::none;
    }
}

AfterDrain afterDrain(State state, bool recordsWaiting) noexcept {
    switch (state) {
    case State::running:
        return AfterDrain::wait;
    case State::withdrawing:
        return recordsWaiting ? AfterDrain::drainAgain : AfterDrain::leave;
    default:
        return AfterDrain::leave;
    }
}

} // namespace zu::expert::notifier
