// DB as the command line names it: a path or sqlite:PATH (SQLite), or a postgresql:// URI
// (PostgreSQL, its password from a file or the usual PGPASSFILE, never from the command line).
#pragma once

#include <string>

namespace kxsys::lab::record {

struct HistoryDatabase {
    enum class Dialect { Sqlite, Postgres };
    Dialect dialect = Dialect::Sqlite;
    std::string target;       // the file's path, or the connection URI
    std::string passwordFile; // PostgreSQL: --db-password-file; empty: libpq's own ways
};

// Throws std::invalid_argument naming the fault: an empty DB, a password inside the URI.
HistoryDatabase parseHistoryDatabase(const std::string &spec, const std::string &passwordFile = {});

} // namespace kxsys::lab::record
