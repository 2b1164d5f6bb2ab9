// The notifier's table on its own: chosen steps, and what must hold in every state the threads can
// reach, followed as ChangeNotifier applies the steps.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "expert/NotifierProtocol.h"

namespace {

using namespace zu::expert::notifier;

const char *name(State state) { return nameOf(state); }
const char *name(Event event) { return nameOf(event); }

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
        // A Start holds, publishes or drops what it finds in every state it can meet.
        {State::withdrawing, Event::startHolds, {State::withdrawing, kHold}},
        {State::running, Event::startDrops, {State::running, kDropHeld}},
        // A cell no thread reaches keeps the state and does nothing else, but in the final
        // release's rows, where it still does what the release needs.
        {State::withdrawing, Event::hostAdvises, {State::withdrawing, kUnreachable}},
        {State::closed, Event::sinkAdvises, {State::closed, kUnreachable}},
        {State::withdrawing, Event::workerCloses,
         {State::closed, kReleaseAdvised | kReleaseRetiring | kDropQueued | kLetWorkerGo | kUnreachable}},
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
        if (s.has(kUnreachable))
            continue;
        EXPECT_EQ(s.next, State::closed) << name(event);
        EXPECT_FALSE(s.has(kAdopt) || s.has(kStartWorker) || s.has(kWake)) << name(event);
    }
    for (const State state : allStates())
        for (const Event event : {Event::hostCloses, Event::workerCloses})
            if (!step(state, event).has(kUnreachable)) {
                EXPECT_EQ(step(state, event).next, State::closed) << name(state) << " x " << name(event);
            }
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

// The threads around the table, as far as the table needs them: which thread may bring which
// event when. The host's own threads are serialised by the Advise lock and hold a reference to the
// expert for the whole of an Advise; the worker holds one for each sink call; a Start needs one.
// Followed through every sequence, the threads reach exactly the cells not marked unreachable, and
// each reachable state holds exactly the sink it calls, so that no withdrawn sink is called or
// kept, and none is lost.
struct World {
    State state = State::idle;
    bool advised = false;  // a sink is held as the advised one
    bool retiring = false; // a sink is held as the retiring one
    bool worker = false;   // a body runs: started, not yet returned
    bool calling = false;  // the body is inside a sink call
    bool joining = false;  // a host thread waits for the body, to apply `retry` after workerJoined
    Event retry = Event::hostAdvises;
    bool gone = false; // the expert ended on the worker thread: nothing happens any more

    auto key() const { return std::tie(state, advised, retiring, worker, calling, joining, retry, gone); }
    bool operator<(const World &other) const { return key() < other.key(); }
};

using Cell = std::pair<State, Event>;

World applied(World world, Event event, std::set<Cell> &reached) {
    const Step s = step(world.state, event);
    reached.insert({world.state, event});
    if (s.has(kReleaseAdvised))
        world.advised = false;
    if (s.has(kReleaseRetiring))
        world.retiring = false;
    if (s.has(kRetire)) {
        world.retiring = world.advised;
        world.advised = false;
    }
    if (s.has(kAdopt))
        world.advised = true;
    world.state = s.next;
    return world;
}

// A host thread's event, up to where it waits for the body (if it does).
std::vector<World> hostApplies(World world, Event event, std::set<Cell> &reached) {
    const Step s = step(world.state, event);
    world = applied(world, event, reached);
    if (s.has(kJoinWorker)) {
        world.joining = true;
        world.retry = event;
        return {world};
    }
    if (!s.has(kStartWorker))
        return {world};
    World started = world;
    started.worker = true;
    return {started, applied(world, Event::workerRefused, reached)};
}

std::vector<World> successors(const World &world, std::set<Cell> &reached) {
    std::vector<World> next;
    const auto add = [&](const std::vector<World> &worlds) { next.insert(next.end(), worlds.begin(), worlds.end()); };
    if (world.gone)
        return next;
    const bool expertLives = world.state != State::closed;
    if (expertLives && !world.joining) {
        add(hostApplies(world, Event::hostAdvises, reached));
        add(hostApplies(world, Event::hostWithdraws, reached));
        if (!world.calling)
            add(hostApplies(world, Event::hostCloses, reached));
    }
    if (expertLives) // a Start, on any other host thread
        for (const Event start : {Event::startHolds, Event::startPublishes, Event::startDrops})
            next.push_back(applied(world, start, reached));
    if (world.joining && !world.worker) {
        World joined = applied(world, Event::workerJoined, reached);
        joined.joining = false;
        add(hostApplies(joined, world.retry, reached));
    }
    if (world.worker && !world.calling && calleeIn(world.state) != Callee::none) {
        World calling = world;
        calling.calling = true;
        next.push_back(calling);
    }
    if (world.calling) {
        next.push_back(applied(world, Event::sinkAdvises, reached));
        next.push_back(applied(world, Event::sinkWithdraws, reached));
        World returned = world;
        returned.calling = false;
        next.push_back(returned);
        if (!world.joining) { // the call's reference was the expert's last
            World ended = applied(returned, Event::workerCloses, reached);
            ended.worker = false;
            ended.gone = true;
            next.push_back(ended);
        }
    }
    if (world.worker && !world.calling) { // it leaves as the state says, or its wait failed
        World left = applied(world, Event::bodyEnds, reached);
        left.worker = false;
        next.push_back(left);
    }
    return next;
}

TEST(NotifierProtocol, TheThreadsReachExactlyTheCellsNotMarkedUnreachable) {
    std::set<World> seen;
    std::set<Cell> reached;
    std::vector<World> pending{World{}};
    while (!pending.empty()) {
        const World world = pending.back();
        pending.pop_back();
        if (!seen.insert(world).second)
            continue;
        const Callee callee = calleeIn(world.state);
        EXPECT_EQ(world.advised, callee == Callee::advised) << name(world.state);
        EXPECT_TRUE(!world.retiring || callee == Callee::retiring) << name(world.state);
        for (const World &next : successors(world, reached))
            pending.push_back(next);
    }
    for (const State state : allStates())
        for (const Event event : allEvents()) {
            const bool marked = step(state, event).has(kUnreachable);
            EXPECT_NE(marked, reached.count({state, event}) != 0)
                << name(state) << " x " << name(event) << (marked ? " is marked unreachable but reached"
                                                                   : " is never reached but not marked");
        }
    std::set<State> states;
    for (const World &world : seen)
        states.insert(world.state);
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
