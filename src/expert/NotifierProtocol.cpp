#include "expert/NotifierProtocol.h"

namespace zu::expert::notifier {
namespace {

using S = State;
constexpr uint16_t kLetGoOfBoth = kReleaseAdvised | kReleaseRetiring;
constexpr uint16_t kDropEverything = kLetGoOfBoth | kDropQueued;

// One row per event, one column per state, in the order of the enums:
//   idle | running | withdrawing | ended | closed
// A cell the threads cannot reach (a host thread never applies an event while withdrawing, since
// Advise on host threads is serialised and withdrawal is its own) keeps the state and does nothing.
constexpr Step kTable[kEventCount][kStateCount] = {
    // hostAdvises: a running worker keeps running for the new sink; a finished one is collected
    // first; a closed expert refuses.
    {{S::running, kAdopt | kStartWorker},
     {S::running, kReleaseAdvised | kAdopt},
     {S::withdrawing, kNothing},
     {S::withdrawing, kWake | kJoinWorker},
     {S::closed, kRefuse}},
    // hostWithdraws: the worker tells the retiring sink what was queued before, then leaves.
    {{S::idle, kNothing},
     {S::withdrawing, kRetire | kWake | kJoinWorker},
     {S::withdrawing, kNothing},
     {S::withdrawing, kWake | kJoinWorker},
     {S::closed, kNothing}},
    // workerJoined: no worker any more.
    {{S::idle, kDropEverything},
     {S::idle, kDropEverything},
     {S::idle, kDropEverything},
     {S::idle, kDropEverything},
     {S::closed, kNothing}},
    // workerRefused
    {{S::idle, kNothing},
     {S::idle, kReleaseAdvised | kDropQueued | kRefuse},
     {S::withdrawing, kNothing},
     {S::ended, kNothing},
     {S::closed, kRefuse}},
    // sinkAdvises: the next call goes to the new sink; a host's withdrawal under way wins.
    {{S::idle, kRefuse},
     {S::running, kReleaseAdvised | kAdopt},
     {S::withdrawing, kNothing},
     {S::running, kAdopt},
     {S::closed, kRefuse}},
    // sinkWithdraws: nothing queued is delivered any more; the worker leaves after this call
    // unless the same call advises again.
    {{S::idle, kNothing},
     {S::ended, kReleaseAdvised | kDropQueued},
     {S::withdrawing, kReleaseRetiring | kDropQueued},
     {S::ended, kNothing},
     {S::closed, kNothing}},
    // bodyEnds
    {{S::idle, kNothing},
     {S::ended, kReleaseAdvised | kDropQueued},
     {S::withdrawing, kNothing},
     {S::ended, kNothing},
     {S::closed, kNothing}},
    // hostCloses: the body is waited for; no call is in progress, since the worker holds a
    // reference to the expert for each.
    {{S::closed, kDropEverything | kJoinWorker},
     {S::closed, kDropEverything | kWake | kJoinWorker},
     {S::closed, kDropEverything | kWake | kJoinWorker},
     {S::closed, kDropEverything | kWake | kJoinWorker},
     {S::closed, kNothing}},
    // workerCloses: the worker cannot wait for itself.
    {{S::closed, kDropEverything | kLetWorkerGo},
     {S::closed, kDropEverything | kLetWorkerGo},
     {S::closed, kDropEverything | kLetWorkerGo},
     {S::closed, kDropEverything | kLetWorkerGo},
     {S::closed, kLetWorkerGo}},
};

} // namespace

Step step(State state, Event event) noexcept { return kTable[int(event)][int(state)]; }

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
