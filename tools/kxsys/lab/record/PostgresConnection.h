// PostgreSQL under the history, through libpq: statements prepared once per connection, the
// recorder's lock a session advisory lock per root (released by the server when the session ends).
#pragma once

#include "lab/record/SqlConnection.h"

#include <deque>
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
    // In the pipeline: a transaction's writes go out without a round trip each.
    void send(const char *sql, const std::vector<SqlValue> &parameters,
              std::function<void(std::vector<SqlRow> &&)> done) override;
    void flushSent() override;
    void script(const char *sql) override;
    void lockRecorder(const std::string &root) override;

private:
    [[noreturn]] void fail(const std::string &what);
    const std::string &preparedName(const char *sql);

    pg_conn *connection_ = nullptr;
    std::string name_; // the URI, for messages
    std::map<const char *, std::string> prepared_;
    std::deque<std::function<void(std::vector<SqlRow> &&)>> sent_; // one per statement in the pipeline
    bool inPipeline_ = false;
};

} // namespace kxsys::lab::record
