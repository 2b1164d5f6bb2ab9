#include "lab/record/Recorder.h"

#include "lab/record/HistoryTime.h"
#include "lab/record/HistoryWriter.h"

#include <algorithm>

namespace kxsys::lab::record {
namespace {

constexpr std::chrono::seconds kLongestBackOff{30};
constexpr std::chrono::minutes kPruneEvery{10};
constexpr int kPruneBatch = 500;
// How often what came is written into the open transaction between commits (at most a fifth of
// the commit interval), and how long before a commit that begins.
constexpr std::chrono::milliseconds kLongestWriteStep{50};
constexpr std::chrono::milliseconds kWriteAhead{1000};
// A time-less removal this soon after a station came back is the station clearing what went in
// its absence.
constexpr int64_t kReturnSeconds = 120;

RecordedChange::Kind kindOf(LabChange::Kind kind) {
    switch (kind) {
    case LabChange::Kind::StationOnline: return RecordedChange::Kind::StationOnline;
    case LabChange::Kind::StationOffline: return RecordedChange::Kind::StationOffline;
    case LabChange::Kind::Arrival: return RecordedChange::Kind::Arrival;
    case LabChange::Kind::Removal: return RecordedChange::Kind::Removal;
    case LabChange::Kind::Changed: return RecordedChange::Kind::Changed;
    }
    return RecordedChange::Kind::Changed;
}

} // namespace

Recorder::Recorder(const RecordOptions &options, std::string root, std::function<void(const std::string &)> say,
                   CommitObserver observer)
    : options_(options), database_(parseHistoryDatabase(options.database, options.passwordFile)),
      root_(std::move(root)), say_(std::move(say)), observer_(std::move(observer)),
      writeStep_(std::min(kLongestWriteStep, options.commitInterval / 5)), backOff_(options.commitInterval) {
    store_ = openHistoryStore(database_, StoreMode::Record);
    store_->lockRecorder(root_);
    writer_ = std::make_unique<HistoryWriter>(*store_, root_);
    nextPrune_ = std::chrono::steady_clock::now();
    thread_ = std::thread([this] { run(); });
}

Recorder::~Recorder() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void Recorder::whole(const LabModel &lab, bool) {
    RecordedChange change;
    change.kind = RecordedChange::Kind::Whole;
    change.seen = nowSeconds();
    change.lab = std::make_shared<const LabSnapshot>(snapshotOf(lab));
    for (const StationSnapshot &station : change.lab->stations)
        if (station.state == StationState::Offline && offlineAt_.count(station.name) == 0)
            offlineAt_[station.name] = change.seen;
    enqueue(std::move(change), nullptr);
}

void Recorder::changed(const LabChange &labChange, const LabModel &lab) {
    RecordedChange change;
    change.kind = kindOf(labChange.kind);
    change.station = labChange.station;
    change.item = labChange.item;
    if (labChange.device != nullptr)
        change.device = *labChange.device;
    change.told = labChange.time;
    change.seen = nowSeconds();
    if (change.kind == RecordedChange::Kind::StationOffline)
        offlineAt_[change.station] = change.seen;
    if (change.kind == RecordedChange::Kind::StationOnline)
        onlineAt_[change.station] = change.seen;
    if (change.kind == RecordedChange::Kind::Removal && change.told.empty()) {
        auto offline = offlineAt_.find(change.station);
        auto online = onlineAt_.find(change.station);
        if (offline != offlineAt_.end() && online != onlineAt_.end() && online->second >= offline->second &&
            change.seen - online->second <= kReturnSeconds)
            change.windowAfter = offline->second;
    }
    enqueue(std::move(change), &lab);
}

void Recorder::connectionLost(const std::string &) {
    RecordedChange change;
    change.kind = RecordedChange::Kind::ConnectionLost;
    change.seen = nowSeconds();
    enqueue(std::move(change), nullptr);
}

void Recorder::enqueue(RecordedChange change, const LabModel *lab) {
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> lock(mutex_);
    if (lab != nullptr && incoming_.size() + inFlight_ >= options_.backlogLimit) {
        // Past the bound: what the dropped changes did is in the lab now; reconcile with it and
        // record the time they covered as a window.
        std::optional<int64_t> after = change.seen;
        if (oldestPending_)
            after = std::min(*after, *oldestPending_);
        if (!incoming_.empty()) {
            const RecordedChange &first = incoming_.front().change;
            if (first.kind == RecordedChange::Kind::Whole)
                after = first.windowAfter; // nullopt: since the previous recorder, as that whole had it
            else
                after = std::min(*after, first.seen);
        }
        dropPending_ = true;
        inFlight_ = 0;
        incoming_.clear();
        RecordedChange whole;
        whole.kind = RecordedChange::Kind::Whole;
        whole.seen = change.seen;
        whole.windowAfter = after;
        whole.lab = std::make_shared<const LabSnapshot>(snapshotOf(*lab));
        incoming_.push_back({std::move(whole), now});
        return;
    }
    incoming_.push_back({std::move(change), now});
}

bool Recorder::flush(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    flushNow_ = true;
    const uint64_t cycle = cycles_ + 1; // a whole turn of the thread from now: its commit and pruning
    wake_.notify_all();
    return committed_.wait_for(lock, timeout,
                               [this, cycle] { return cycles_ > cycle && incoming_.empty() && inFlight_ == 0; });
}

void Recorder::away(const std::string &reason) {
    writer_.reset();
    store_.reset();
    if (!isAway_)
        say_("kxsys lab: the history database is away (" + reason + "); keeping up to " +
             std::to_string(options_.backlogLimit) + " changes in memory and retrying");
    isAway_ = true;
    backOff_ = std::min<std::chrono::milliseconds>(backOff_ * 2, kLongestBackOff);
}

bool Recorder::connect() {
    if (writer_)
        return true;
    try {
        store_ = openHistoryStore(database_, StoreMode::Record);
        store_->lockRecorder(root_);
        writer_ = std::make_unique<HistoryWriter>(*store_, root_);
        return true;
    } catch (const std::exception &error) {
        away(error.what());
        return false;
    }
}

// Writes what was taken and not written yet into the open transaction (beginning it), and with
// `commit` commits it. A failure rolls back: every change not committed stays pending, to be
// written again from the start by the next writer.
bool Recorder::writePending(bool commit) {
    if (pending_.empty())
        return true;
    try {
        if (!inTransaction_) {
            store_->begin();
            inTransaction_ = true;
        }
        for (; written_ < pending_.size(); ++written_)
            writer_->apply(pending_[written_].change);
        if (!commit)
            return true;
        store_->markRecorderAlive(root_, nowSeconds());
        store_->commit();
        inTransaction_ = false;
        written_ = 0;
    } catch (const std::exception &error) {
        if (store_)
            store_->rollback();
        inTransaction_ = false;
        written_ = 0;
        away(error.what());
        return false;
    }
    if (observer_) {
        auto oldest = pending_.front().queuedAt;
        for (const Queued &queued : pending_)
            oldest = std::min(oldest, queued.queuedAt);
        observer_(pending_.size(), oldest);
    }
    pending_.clear();
    if (isAway_)
        say_("kxsys lab: the history database is back; the changes kept are written");
    isAway_ = false;
    backOff_ = options_.commitInterval;
    return true;
}

// The pending changes were dropped (past the bound) after some went into the open transaction:
// the transaction and the writer's memory of it go, and the next connection starts from what is
// committed.
void Recorder::discardWritten() {
    if (!inTransaction_)
        return;
    store_->rollback();
    inTransaction_ = false;
    written_ = 0;
    writer_.reset();
    store_.reset();
}

// One small transaction at a time, between commits, so that a large deletion never holds the
// database for long.
void Recorder::pruneStep() {
    if (!options_.keepDays || std::chrono::steady_clock::now() < nextPrune_ || !writer_)
        return;
    try {
        const int64_t before = nowSeconds() - int64_t{*options_.keepDays} * 86400;
        store_->begin();
        const int64_t deleted = store_->pruneBefore(before, kPruneBatch);
        int64_t key = 0;
        if (deleted < kPruneBatch)
            key = store_->pruneDetails(pruneDetailKey_, kPruneBatch);
        store_->commit();
        if (deleted < kPruneBatch) {
            pruneDetailKey_ = key;
            if (key == 0)
                nextPrune_ = std::chrono::steady_clock::now() + kPruneEvery; // all done for now
        }
    } catch (const std::exception &error) {
        if (store_)
            store_->rollback();
        away(error.what());
    }
}

void Recorder::run() noexcept {
    auto nextCommit = std::chrono::steady_clock::now() + options_.commitInterval;
    for (;;) {
        bool stopping = false, commitNow = false, dropped = false;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // Between commits, a step now and then writes what came, in the last second before
            // the commit (a transaction is never open much longer); away, only the back-off.
            auto wakeAt = nextCommit;
            if (!isAway_) {
                const auto now = std::chrono::steady_clock::now();
                wakeAt = std::min(nextCommit, std::max(now + writeStep_, nextCommit - kWriteAhead));
            }
            wake_.wait_until(lock, wakeAt, [this] { return stop_ || flushNow_; });
            stopping = stop_;
            commitNow = stop_ || flushNow_ || std::chrono::steady_clock::now() >= nextCommit;
            flushNow_ = false;
            dropped = dropPending_;
            if (dropPending_)
                pending_.clear();
            dropPending_ = false;
            for (Queued &queued : incoming_)
                pending_.push_back(std::move(queued));
            incoming_.clear();
            inFlight_ = pending_.size();
            oldestPending_ = pending_.empty() ? std::nullopt : std::optional<int64_t>(pending_.front().change.seen);
        }
        if (dropped)
            discardWritten();
        const bool written = connect() && writePending(commitNow);
        if (written && commitNow && !stopping)
            pruneStep();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            inFlight_ = dropPending_ ? 0 : pending_.size();
            if (pending_.empty())
                oldestPending_.reset();
            ++cycles_;
        }
        committed_.notify_all();
        if (stopping) {
            if (!written)
                say_("kxsys lab: the history database is away: " + std::to_string(pending_.size()) +
                     " changes are not recorded (the next recorder records them as a window)");
            return;
        }
        // A steady beat: the next commit an interval after this one was due, not after it ended,
        // so that a change waits at most one interval and what is left to write at the commit.
        const auto now = std::chrono::steady_clock::now();
        if (!written)
            nextCommit = now + backOff_;
        else if (commitNow)
            nextCommit = std::max(nextCommit + options_.commitInterval, now);
    }
}

} // namespace kxsys::lab::record
