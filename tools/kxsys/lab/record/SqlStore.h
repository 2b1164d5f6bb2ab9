// The history's storage on any SQL database: the dialect gives the connection and the SQL, this
// gives the schema check, the migration and the rows.
#pragma once

#include "lab/record/DialectSql.h"
#include "lab/record/HistoryStore.h"
#include "lab/record/SqlConnection.h"

#include <memory>

namespace kxsys::lab::record {

class SqlStore final : public HistoryStore {
public:
    // Checks the schema (and in Record mode creates or migrates it); `name` names the database in
    // the refusals. Throws StoreRefused or StoreAway.
    SqlStore(std::unique_ptr<SqlConnection> connection, const DialectSql &sql, StoreMode mode, const std::string &name);

    void lockRecorder(const std::string &root) override;
    void begin() override;
    void commit() override;
    void rollback() noexcept override;
    std::vector<IntervalRow> openIntervals(const std::string &root) override;
    std::vector<StationStateRow> lastStationStates(const std::string &root) override;
    std::optional<int64_t> recorderAlive(const std::string &root) override;
    void markRecorderAlive(const std::string &root, int64_t time) override;
    int64_t putDetail(int64_t digest, const DeviceDetail &detail) override;
    void addStationItem(const std::string &root, const std::string &station, const std::string &item) override;
    void openInterval(const IntervalRow &interval, int64_t detailKey) override;
    void closeInterval(const std::string &root, const std::string &station, const std::string &item,
                       const TimeKnown &end) override;
    void addStationState(const StationStateRow &state) override;
    int64_t pruneBefore(int64_t before, int limit) override;
    int64_t pruneDetails(int64_t afterKey, int limit) override;

    std::vector<IntervalRow> intervalsOfSerial(const std::string &serial) override;
    std::vector<IntervalRow> intervalsOfItem(const std::string &station, const std::string &item) override;
    std::vector<IntervalRow> intervalsAt(const std::string &station, int64_t at) override;
    std::vector<IntervalRow> presentIntervals() override;
    std::vector<StationStateRow> stationStateAt(const std::string &station, int64_t at) override;
    std::vector<HistoryEvent> eventsBetween(int64_t since, int64_t until) override;
    std::vector<IntervalRow> goneSince(int64_t since) override;

private:
    void checkSchema(StoreMode mode, const std::string &name);
    std::vector<IntervalRow> intervals(const char *sql, const std::vector<SqlValue> &parameters);
    std::vector<StationStateRow> states(const char *sql, const std::vector<SqlValue> &parameters);

    bool storedDetailIs(int64_t key, const DeviceDetail &detail);

    std::unique_ptr<SqlConnection> connection_;
    const DialectSql &sql_;
    // details whose digest held a row already: checked before the commit
    std::vector<std::pair<int64_t, DeviceDetail>> toCheck_;
};

} // namespace kxsys::lab::record
