/*
 * Runs the history's SQL on one SQLite file and returns each result as rows of optional text.
 * run() takes its statement from prepared(), which compiles a text once and keeps it until the
 * connection closes; script() hands over several statements at once, without parameters. Errors
 * from these end in fail(), which throws StoreRefused for a file that is no sound database and
 * StoreAway for the rest.
 */
#include "lab/record/SqliteConnection.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kxsys::lab::record {

struct SqliteConnection::Prepared {
    sqlite3_stmt *statement = nullptr;
    // SQLite numbers a named parameter by its first appearance: in "b = $2 AND a = $1" the slots
    // are {2, 1}.
    std::vector<int> slots; // the index of $1, $2, ... in the statement
    ~Prepared() { sqlite3_finalize(statement); }
};

SqliteConnection::SqliteConnection(const std::string &path, StoreMode mode) : path_(path) {
    struct stat status {};
    if (mode == StoreMode::Read && ::stat(path.c_str(), &status) != 0)
        throw StoreRefused(path + ": no such history file");
    const int flags = mode == StoreMode::Read ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    const int code = sqlite3_open_v2(path.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (code != SQLITE_OK) {
        // Copied before the close, because sqlite3_errmsg points into the handle.
        const std::string reason = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
        sqlite3_close_v2(db_); // a failed open holds its handle all the same
        db_ = nullptr;
        throw StoreAway(path + ": cannot open: " + reason);
    }
    sqlite3_busy_timeout(db_, 5000);
    // Primary codes only, so that the comparison in fail() holds: an extended code would give 779
    // for a corrupt index instead of SQLITE_CORRUPT, 11.
    sqlite3_extended_result_codes(db_, 0);
}

SqliteConnection::~SqliteConnection() {
    statements_.clear();
    sqlite3_close_v2(db_);
    // Only now: closing another descriptor of the file would drop SQLite's own locks on it.
    if (lockFd_ >= 0)
        ::close(lockFd_);
}

void SqliteConnection::fail(int code, const std::string &what) {
    const std::string message =
        path_ + ": " + what + ": " + (db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(code));
    if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT)
        throw StoreRefused(path_ + " is not a kxsys history (" + sqlite3_errstr(code) + ")");
    throw StoreAway(message);
}

// The cache is keyed by the pointer, not the text, so `sql` must stay in place and unchanged while
// the connection lives, as a literal does.
SqliteConnection::Prepared &SqliteConnection::prepared(const char *sql) {
    auto found = statements_.find(sql);
    if (found != statements_.end())
        return *found->second;
    auto statement = std::make_unique<Prepared>();
    const int code = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement->statement, nullptr);
    if (code != SQLITE_OK)
        fail(code, "cannot prepare");
    // Ends at the first number the SQL lacks, so parameters must be numbered from $1 without a
    // gap.
    for (int n = 1;; ++n) {
        const int slot = sqlite3_bind_parameter_index(statement->statement, ("$" + std::to_string(n)).c_str());
        if (slot == 0)
            break;
        statement->slots.push_back(slot);
    }
    return *statements_.emplace(sql, std::move(statement)).first->second;
}

std::vector<SqlRow> SqliteConnection::run(const char *sql, const std::vector<SqlValue> &parameters) {
    Prepared &p = prepared(sql);
    sqlite3_stmt *statement = p.statement;
    // A stepped statement takes no new bindings until it is reset. Clearing makes a parameter
    // without a value NULL instead of leaving the last run's value in it.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    for (size_t i = 0; i < parameters.size() && i < p.slots.size(); ++i) {
        const SqlValue &value = parameters[i];
        if (const int64_t *n = std::get_if<int64_t>(&value))
            sqlite3_bind_int64(statement, p.slots[i], *n);
        else if (const std::string *s = std::get_if<std::string>(&value))
            sqlite3_bind_text(statement, p.slots[i], s->data(), static_cast<int>(s->size()), SQLITE_STATIC);
        else
            sqlite3_bind_null(statement, p.slots[i]);
    }
    std::vector<SqlRow> rows;
    for (;;) {
        const int code = sqlite3_step(statement);
        if (code == SQLITE_DONE)
            break;
        if (code != SQLITE_ROW) {
            sqlite3_reset(statement);
            fail(code, "cannot run a statement");
        }
        const int columns = sqlite3_column_count(statement);
        SqlRow row(static_cast<size_t>(columns));
        // Values leave as text, the integer 42 as "42", and NULL as an empty optional. The type is
        // asked first, since reading as text may convert the value.
        for (int c = 0; c < columns; ++c)
            if (sqlite3_column_type(statement, c) != SQLITE_NULL)
                row[static_cast<size_t>(c)].emplace(reinterpret_cast<const char *>(sqlite3_column_text(statement, c)),
                                                    static_cast<size_t>(sqlite3_column_bytes(statement, c)));
        rows.push_back(std::move(row));
    }
    sqlite3_reset(statement);
    return rows;
}

void SqliteConnection::script(const char *sql) {
    char *error = nullptr;
    const int code = sqlite3_exec(db_, sql, nullptr, nullptr, &error);
    sqlite3_free(error);
    if (code != SQLITE_OK)
        fail(code, "cannot run");
}

// One lock covers the file whatever the root, and it lasts as long as lockFd_ is open. LOCK_NB
// makes a second recorder fail at once instead of waiting.
void SqliteConnection::lockRecorder(const std::string &) {
    if (lockFd_ >= 0)
        return;
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw StoreAway(path_ + ": cannot open to lock");
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        throw StoreRefused(path_ + " is being recorded by another kxsys lab --record");
    }
    lockFd_ = fd;
}

// Call it outside a transaction: SQLite refuses both changes inside one. WAL is remembered in the
// file, while synchronous holds for this connection only; with NORMAL a power cut may lose the
// last commits but leaves the database consistent.
void SqliteConnection::useWriteAheadLog() {
    script("PRAGMA journal_mode = WAL");
    script("PRAGMA synchronous = NORMAL");
}

} // namespace kxsys::lab::record
