// PostgreSQL under the history, through libpq: statements prepared once per connection, the
// recorder's lock a session advisory lock per root (released by the server when the session ends).
#pragma once

#include "lab/record/SqlConnection.h"

#include <map>
#include <string>

struct pg_conn;

namespace kxsys::lab::record {

class PostgresConnection final : public SqlConnection {
public:
    // uri: a libpq connection URI; passwordFile: the password is its first line (empty: libpq's
    // own ways, PGPASSFILE). Throws StoreAway.
    PostgresConnection(const std::string &uri, const std::string &passwordFile);
    ~PostgresConnection() override;
    PostgresConnection(const PostgresConnection &) = delete;
    PostgresConnection &operator=(const PostgresConnection &) = delete;

    std::vector<SqlRow> run(const char *sql, const std::vector<SqlValue> &parameters) override;
    void script(const char *sql) override;
    void lockRecorder(const std::string &root) override;

private:
    [[noreturn]] void fail(const std::string &what);

    pg_conn *connection_ = nullptr;
    std::string name_; // the URI, for messages
    std::map<const char *, std::string> prepared_;
};

} // namespace kxsys::lab::record
