// What the history's storage needs of a database: statements with numbered parameters ($1, $2,
// ...) answering rows of texts, a script of statements, and the recorder's lock. SqliteConnection
// and PostgresConnection are the two; SqlStore runs the history on either with its dialect's SQL.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kxsys::lab::record {

using SqlValue = std::variant<std::monostate, int64_t, std::string>; // monostate: NULL
using SqlCell = std::optional<std::string>;                          // nullopt: NULL
using SqlRow = std::vector<SqlCell>;

class SqlConnection {
public:
    virtual ~SqlConnection() = default;
    // `sql` is one of the dialect's statements, a string that lives as long as the program: the
    // connection may keep it prepared under its address. Throws StoreAway.
    virtual std::vector<SqlRow> run(const char *sql, const std::vector<SqlValue> &parameters) = 0;
    // A statement whose rows only `done` wants, later: the connection may send it on without
    // waiting for its answer (PostgreSQL's pipeline). flushSent() waits for every answer, calls
    // the `done`s in order and throws StoreAway when one failed; run() and script() flush first.
    virtual void send(const char *sql, const std::vector<SqlValue> &parameters,
                      std::function<void(std::vector<SqlRow> &&)> done = {}) {
        std::vector<SqlRow> rows = run(sql, parameters);
        if (done)
            done(std::move(rows));
    }
    virtual void flushSent() {}
    // Statements without parameters or rows, run one after the other.
    virtual void script(const char *sql) = 0;
    // Throws StoreRefused when another recorder holds the lock.
    virtual void lockRecorder(const std::string &root) = 0;
};

} // namespace kxsys::lab::record
