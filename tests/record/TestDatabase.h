// The databases the history's tests run on: a SQLite file in a folder of the test's own, or a
// database of its own on a PostgreSQL server the test binary starts (initdb into a temporary
// folder, as the postgres user when run as root, on a free loopback port) and stops at its end.
#pragma once

#include <memory>
#include <string>

namespace kxsys::lab::testing {

enum class Dialect { Sqlite, Postgres };

class TestDatabase {
public:
    virtual ~TestDatabase() = default;
    virtual std::string spec() const = 0; // DB as --record and --db take it
    // Runs SQL through the database's own shell (sqlite3, psql); answers its output, rows a line,
    // columns '|' apart. Fails the test when the shell fails.
    virtual std::string sql(const std::string &statements) const = 0;
    virtual Dialect dialect() const = 0;
};

// A new, empty database.
std::unique_ptr<TestDatabase> makeTestDatabase(Dialect dialect);

// The test binary's PostgreSQL server, started on first use.
class PostgresServer {
public:
    static PostgresServer &instance();
    ~PostgresServer();
    std::string uri(const std::string &database) const;
    std::string createDatabase();
    void restart();
    void stop();
    void start();
    std::string psql(const std::string &database, const std::string &statements) const;

private:
    PostgresServer();
    std::string folder_;
    int port_ = 0;
    int databases_ = 0;
    bool running_ = false;
};

std::string testFolder();
// Runs a shell command; answers its standard output, failing the test when it exits non-zero.
std::string shell(const std::string &command);

} // namespace kxsys::lab::testing
