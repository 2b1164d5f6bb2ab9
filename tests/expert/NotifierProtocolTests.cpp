// The notifier's table on its own: chosen steps, and what must hold in every state the threads can
// reach, followed as ChangeNotifier applies the steps.
#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <vector>

#include "expert/NotifierProtocol.h"

namespace {

using namespace zu::expert::notifier;

const char *name(State state) {
    static const char *const names[] = {"idle", "running", "withdrawing", "ended", "closed"};
    return names[int(state)];
}

const char *name(Event event) {
    static const char *const names[] = {"hostAdvises",   "hostWithdraws", "workerJoined", "workerRefused", "sinkAdvises",
                                        "sinkWithdraws", "bodyEnds",      "hostCloses",   "workerCloses"};
    return names[int(event)];
}

std::vector<State> allStates() {
    std::vector<State> states;
    for (int i = 0; i < kStateCount; ++i)
        states.push_back(State(i));
    return states;
}

std::vector<Event> allEvents() {
    std::vector<Event> events;
    for (int i = 0; i < kEventCount; ++i)
        events.push_back(Event(i));
    return events;
}

struct Case {
    State state;
    Event event;
    Step expected;
};

TEST(NotifierProtocol, ChosenSteps) {
    const Case cases[] = {
        // A first sink starts a worker; another replaces it on the running worker.
        {State::idle, Event::hostAdvises, {State::running, kAdopt | kStartWorker}},
        {State::running, Event::hostAdvises, {State::running, kReleaseAdvised | kAdopt}},
        // A worker that ended by itself is collected before a new one starts.
        {State::ended, Event::hostAdvises, {State::withdrawing, kWake | kJoinWorker}},
        {State::running, Event::workerRefused, {State::idle, kReleaseAdvised | kDropQueued | kRefuse}},
        // Withdrawal: the queue is told to the retiring sink, then the host collects the worker.
        {State::running, Event::hostWithdraws, {State::withdrawing, kRetire | kWake | kJoinWorker}},
        {State::withdrawing, Event::workerJoined,
         {State::idle, kReleaseAdvised | kReleaseRetiring | kDropQueued}},
        {State::idle, Event::hostWithdraws, {State::idle, kNothing}},
        // From inside the callback.
        {State::running, Event::sinkWithdraws, {State::ended, kReleaseAdvised | kDropQueued}},
        {State::ended, Event::sinkAdvises, {State::running, kAdopt}},
        {State::withdrawing, Event::sinkAdvises, {State::withdrawing, kNothing}},
        {State::withdrawing, Event::sinkWithdraws, {State::withdrawing, kReleaseRetiring | kDropQueued}},
        {State::running, Event::bodyEnds, {State::ended, kReleaseAdvised | kDropQueued}},
        // The final release.
        {State::running, Event::hostCloses,
         {State::closed, kReleaseAdvised | kReleaseRetiring | kDropQueued | kWake | kJoinWorker}},
        {State::running, Event::workerCloses,
         {State::closed, kReleaseAdvised | kReleaseRetiring | kDropQueued | kLetWorkerGo}},
        {State::closed, Event::hostAdvises, {State::closed, kRefuse}},
        {State::closed, Event::sinkAdvises, {State::closed, kRefuse}},
    };
    for (const Case &c : cases) {
        const Step actual = step(c.state, c.event);
        EXPECT_EQ(actual.next, c.expected.next) << name(c.state) << " x " << name(c.event);
        EXPECT_EQ(actual.actions, c.expected.actions) << name(c.state) << " x " << name(c.event);
    }
}

TEST(NotifierProtocol, ClosedIsFinalAndStartsNothing) {
    for (const Event event : allEvents()) {
        const Step s = step(State::closed, event);
        EXPECT_EQ(s.next, State::closed) << name(event);
        EXPECT_FALSE(s.has(kAdopt) || s.has(kStartWorker) || s.has(kWake)) << name(event);
    }
    for (const State state : allStates())
        for (const Event event : {Event::hostCloses, Event::workerCloses})
            EXPECT_EQ(step(state, event).next, State::closed) << name(state) << " x " << name(event);
}

// The worker thread never waits for itself, only the worker's own final release lets it go, a
// worker is started only where none runs, and a sink is adopted only into the state that calls it.
TEST(NotifierProtocol, EachActionOnlyWhereItIsSafe) {
    const std::set<Event> onWorker = {Event::sinkAdvises, Event::sinkWithdraws, Event::bodyEnds, Event::workerCloses};
    for (const State state : allStates())
        for (const Event event : allEvents()) {
            const Step s = step(state, event);
            const auto where = [&] { return std::string(name(state)) + " x " + name(event); };
            if (onWorker.count(event) != 0) {
                EXPECT_FALSE(s.has(kJoinWorker) || s.has(kStartWorker)) << where();
            }
            EXPECT_EQ(s.has(kLetWorkerGo), event == Event::workerCloses) << where();
            if (s.has(kStartWorker)) {
                EXPECT_EQ(state, State::idle) << where();
            }
            if (s.has(kAdopt)) {
                EXPECT_EQ(s.next, State::running) << where();
            }
            if (s.has(kRetire)) {
                EXPECT_EQ(s.next, State::withdrawing) << where();
            }
        }
}

// Which sinks are held, followed through every sequence of events as ChangeNotifier applies them
// (a join is followed by workerJoined and the same event again): each reachable state holds
// exactly the sink it calls, so that no withdrawn sink is called or kept, and none is lost.
struct Holding {
    State state;
    bool advised;
    bool retiring;
    bool operator<(const Holding &other) const {
        return std::tie(state, advised, retiring) < std::tie(other.state, other.advised, other.retiring);
    }
};

Holding applied(Holding held, Event event) {
    const Step s = step(held.state, event);
    if (s.has(kReleaseAdvised))
        held.advised = false;
    if (s.has(kReleaseRetiring))
        held.retiring = false;
    if (s.has(kRetire)) {
        held.retiring = held.advised;
        held.advised = false;
    }
    if (s.has(kAdopt))
        held.advised = true;
    held.state = s.next;
    return held;
}

// Every holding the event may leave behind: while a host thread waits for the worker to leave
// (a step that joins), the worker may still apply events of its own.
std::vector<Holding> appliedAsTheNotifierDoes(Holding held, Event event) {
    std::vector<Holding> reached;
    for (int round = 0; round < 3; ++round) {
        const bool join = step(held.state, event).has(kJoinWorker);
        held = applied(held, event);
        reached.push_back(held);
        if (!join)
            return reached;
        held = applied(held, Event::workerJoined);
    }
    ADD_FAILURE() << name(event) << ": a join must lead to a state that needs no further one";
    return reached;
}

TEST(NotifierProtocol, EveryReachableStateHoldsExactlyTheSinkItCalls) {
    std::set<Holding> seen;
    std::vector<Holding> pending{{State::idle, false, false}};
    while (!pending.empty()) {
        const Holding held = pending.back();
        pending.pop_back();
        if (!seen.insert(held).second)
            continue;
        const Callee callee = calleeIn(held.state);
        EXPECT_EQ(held.advised, callee == Callee::advised) << name(held.state);
        EXPECT_TRUE(!held.retiring || callee == Callee::retiring) << name(held.state);
        EXPECT_EQ(queuesChanges(held.state), held.state == State::running);
        for (const Event event : allEvents())
            for (const Holding &next : appliedAsTheNotifierDoes(held, event))
                pending.push_back(next);
    }
    std::set<State> states;
    for (const Holding &held : seen)
        states.insert(held.state);
    EXPECT_EQ(states.size(), size_t(kStateCount)) << "every state is reachable";
}

TEST(NotifierProtocol, AfterADrainOnlyARunningWorkerWaits) {
    const std::tuple<State, bool, AfterDrain> cases[] = {
        {State::running, false, AfterDrain::wait},         {State::running, true, AfterDrain::wait},
        {State::withdrawing, true, AfterDrain::drainAgain}, {State::withdrawing, false, AfterDrain::leave},
        {State::ended, true, AfterDrain::leave},            {State::closed, true, AfterDrain::leave},
        {State::idle, false, AfterDrain::leave},
    };
    for (const auto &[state, waiting, expected] : cases)
        EXPECT_EQ(afterDrain(state, waiting), expected) << name(state) << " records waiting: " << waiting;
}

} // namespace
