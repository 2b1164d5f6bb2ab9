// The record outlet: keeps the lab's history in a database. The lab's thread only queues copies
// of the changes; the recorder's own thread writes them into an open transaction as they come
// (in the last second before a commit) and commits at most every commit interval, so that a
// commit has only the last moment's changes left to write. It keeps the changes until they are
// committed (while the database is away up to a bound, then a window), retries with a back-off
// and prunes what is older than --keep-days in small transactions.
#pragma once

#include "lab/model/LabOutlet.h"
#include "lab/record/HistoryStore.h"
#include "lab/record/RecordOptions.h"
#include "lab/record/RecordedChange.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace kxsys::lab::record {

class HistoryWriter;

// Told, on the recorder's thread, of each commit: how many changes, and when the oldest of them
// was queued (for the benchmarks' commit latency).
using CommitObserver = std::function<void(size_t changes, std::chrono::steady_clock::time_point oldestQueued)>;

class Recorder final : public LabOutlet {
public:
    // Opens the database, brings its schema up to date and takes the root's recorder lock, so
    // that a refusal is the command's one line before anything runs. Throws StoreRefused,
    // StoreAway or std::invalid_argument (a wrong DB). `say` writes one line on standard error.
    Recorder(const RecordOptions &options, std::string root, std::function<void(const std::string &)> say,
             CommitObserver observer = {});
    // Commits what is queued (one last try) and stops the thread.
    ~Recorder() override;
    Recorder(const Recorder &) = delete;
    Recorder &operator=(const Recorder &) = delete;

    void whole(const LabModel &lab, bool first) override;
    void changed(const LabChange &change, const LabModel &lab) override;
    void connectionLost(const std::string &reason) override;

    // Commits at once and waits until everything queued so far is in the database; false when
    // that did not happen within the timeout (the database is away).
    bool flush(std::chrono::milliseconds timeout);

private:
    struct Queued {
        RecordedChange change;
        std::chrono::steady_clock::time_point queuedAt;
    };

    void enqueue(RecordedChange change, const LabModel *lab);
    void run() noexcept;
    bool connect();
    bool writePending(bool commit);
    void discardWritten();
    void pruneStep();
    void away(const std::string &reason);

    const RecordOptions options_;
    const HistoryDatabase database_;
    const std::string root_;
    const std::function<void(const std::string &)> say_;
    const CommitObserver observer_;
    const std::chrono::milliseconds writeStep_;

    // lab thread only
    std::map<std::string, int64_t> offlineAt_; // station -> when it last went offline
    std::map<std::string, int64_t> onlineAt_;  // station -> when it last came back

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable committed_;
    std::deque<Queued> incoming_;
    size_t inFlight_ = 0;
    bool flushNow_ = false;
    bool dropPending_ = false;               // past the bound: a whole replaces what is pending
    std::optional<int64_t> oldestPending_;   // when the oldest change not yet written was seen
    bool stop_ = false;
    uint64_t cycles_ = 0; // turns of the recorder's thread, for flush

    // recorder thread only
    std::unique_ptr<HistoryStore> store_;
    std::unique_ptr<HistoryWriter> writer_;
    std::deque<Queued> pending_; // taken from incoming_, not committed yet
    size_t written_ = 0;         // the first of pending_ written into the open transaction
    bool inTransaction_ = false;
    bool isAway_ = false;
    std::chrono::milliseconds backOff_;
    std::chrono::steady_clock::time_point nextPrune_;
    int64_t pruneDetailKey_ = 0;

    std::thread thread_;
};

} // namespace kxsys::lab::record
