// The history's storage: one interface, a dialect per database behind it (SqliteStore,
// PostgresStore), each holding its SQL in one place. The recorder writes through it (HistoryWriter)
// and the history command reads through it (HistoryQuery). Every failure is thrown: StoreRefused
// when the database must not be used at all, StoreAway when it may come back.
#pragma once

#include "lab/record/HistoryDatabase.h"
#include "lab/record/HistoryRows.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace kxsys::lab::record {

inline constexpr int kSchemaVersion = 2;
inline constexpr const char *kSchemaFormat = "kxsys history";

// Not a kxsys history, a newer schema, another recorder holding it: one line, never written to.
class StoreRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The database cannot be reached or written now (a server restarted, a full disk).
class StoreAway : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class StoreMode {
    Record, // creates or migrates the schema; the caller then takes the root's recorder lock
    Read,   // reads only; an older schema is read as it is migrated in memory, never written
};

class HistoryStore {
public:
    virtual ~HistoryStore() = default;

    // -- recording: one root, one recorder --------------------------------------------------
    // Refuses (StoreRefused) when another recorder holds the root (SQLite: the whole file).
    virtual void lockRecorder(const std::string &root) = 0;
    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() noexcept = 0;

    virtual std::vector<IntervalRow> openIntervals(const std::string &root) = 0;
    virtual std::vector<StationStateRow> lastStationStates(const std::string &root) = 0;
    // When the last recorder of the root last committed; nullopt for a root never recorded.
    virtual std::optional<int64_t> recorderAlive(const std::string &root) = 0;
    virtual void markRecorderAlive(const std::string &root, int64_t time) = 0;

    // Inserts the detail under its digest unless a row holds it; answers its key. A digest that
    // turns out to be another detail's (a collision, astronomically rare) makes commit() throw
    // StoreAway; from then on that digest is written under the next free key.
    virtual int64_t putDetail(int64_t digest, const DeviceDetail &detail) = 0;
    // Notes that the station had the item (once is enough; again is harmless).
    virtual void addStationItem(const std::string &root, const std::string &station, const std::string &item) = 0;
    // Opens an interval or, when its (root, station, item, start) is already there (a replay),
    // opens that one again.
    virtual void openInterval(const IntervalRow &interval, int64_t detailKey) = 0;
    // Closes the open interval of the item on the station, if there is one.
    virtual void closeInterval(const std::string &root, const std::string &station, const std::string &item,
                               const TimeKnown &end) = 0;
    // Inserts unless the same (root, station, time, state) is there.
    virtual void addStationState(const StationStateRow &state) = 0;

    // Deletes at most `limit` closed intervals ending before `before` (and as many state changes
    // older than it, keeping each station's last); answers how many rows went.
    virtual int64_t pruneBefore(int64_t before, int limit) = 0;
    // Deletes at most `limit` details no interval uses, among those with a key above `afterKey`;
    // answers the last key looked at (0 when the end was reached).
    virtual int64_t pruneDetails(int64_t afterKey, int limit) = 0;

    // -- reading -----------------------------------------------------------------------------
    // newest first
    virtual std::vector<IntervalRow> intervalsOfSerial(const std::string &serial) = 0;
    virtual std::vector<IntervalRow> intervalsOfItem(const std::string &station, const std::string &item) = 0;
    // present at `at`: started at or before it and not ended by it (by item)
    virtual std::vector<IntervalRow> intervalsAt(const std::string &station, int64_t at) = 0;
    // every open interval, by root, station, item
    virtual std::vector<IntervalRow> presentIntervals() = 0;
    // the station's state at `at`, per root (none when never recorded before it)
    virtual std::vector<StationStateRow> stationStateAt(const std::string &station, int64_t at) = 0;
    // arrivals, removals and station changes in [since, until], oldest first
    virtual std::vector<HistoryEvent> eventsBetween(int64_t since, int64_t until) = 0;
    // every device's last interval, when closed at or after `since`, by serial or else by
    // root, station and item: nothing of it seen anywhere since
    virtual std::vector<IntervalRow> goneSince(int64_t since) = 0;
};

// Opens the database (creating a SQLite file in Record mode), checks its schema and, in Record
// mode, creates or migrates it in one transaction. Throws StoreRefused or StoreAway.
std::unique_ptr<HistoryStore> openHistoryStore(const HistoryDatabase &database, StoreMode mode);

} // namespace kxsys::lab::record
