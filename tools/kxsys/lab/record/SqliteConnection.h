// SQLite under the history: one file, WAL so that readers never block the recorder, and a lock
// on the file (flock, beside SQLite's own locks) that keeps a second recorder out.
#pragma once

#include "lab/record/SqlConnection.h"
#include "lab/record/HistoryStore.h"

#include <map>
#include <memory>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace kxsys::lab::record {

class SqliteConnection final : public SqlConnection {
public:
    // Record mode creates the file; Read mode opens it read-only. Throws StoreRefused (no such
    // file to read, not a database) or StoreAway.
    SqliteConnection(const std::string &path, StoreMode mode);
    ~SqliteConnection() override;
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;

    std::vector<SqlRow> run(const char *sql, const std::vector<SqlValue> &parameters) override;
    void script(const char *sql) override;
    void lockRecorder(const std::string &root) override;
    // After the schema is known to be ours: WAL (which writes the file's header).
    void useWriteAheadLog();

private:
    struct Prepared;
    Prepared &prepared(const char *sql);
    [[noreturn]] void fail(int code, const std::string &what);

    std::string path_;
    sqlite3 *db_ = nullptr;
    int lockFd_ = -1;
    std::map<const char *, std::unique_ptr<Prepared>> statements_;
};

} // namespace kxsys::lab::record
