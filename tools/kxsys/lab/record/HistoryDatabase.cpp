/*
 * Reads the database's name from the command line into a dialect and a target. A PostgreSQL URI is
 * kept whole, once it is known to hold no password; other text is taken as an SQLite path.
 */
#include "lab/record/HistoryDatabase.h"

#include <stdexcept>

namespace kxsys::lab::record {
namespace {

bool startsWith(const std::string &text, const char *prefix) { return text.rfind(prefix, 0) == 0; }

// user:password@ in the authority, or password= in the query: a secret on the command line,
// visible to every user of the machine in the process list.
bool holdsPassword(const std::string &uri) {
    // The caller has already matched the scheme, so the :// is there to be found.
    const size_t start = uri.find("://") + 3;
    const size_t end = uri.find_first_of("/?", start);
    const std::string authority = uri.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Only a colon before the @ marks a password: ann:pw@db holds one, while ann@db:5432 has just
    // a port.
    const size_t at = authority.rfind('@');
    if (at != std::string::npos && authority.substr(0, at).find(':') != std::string::npos)
        return true;
    return uri.find("password=") != std::string::npos;
}

} // namespace

HistoryDatabase parseHistoryDatabase(const std::string &spec, const std::string &passwordFile) {
    HistoryDatabase database;
    database.passwordFile = passwordFile;
    if (startsWith(spec, "postgresql://") || startsWith(spec, "postgres://")) {
        if (holdsPassword(spec))
            throw std::invalid_argument("the database URI holds a password: give it with --db-password-file or PGPASSFILE");
        database.dialect = HistoryDatabase::Dialect::Postgres;
        database.target = spec;
        return database;
    }
    // The prefix has 7 characters: sqlite:lab.db gives lab.db, and sqlite: alone gives an empty
    // path, refused below.
    database.target = startsWith(spec, "sqlite:") ? spec.substr(7) : spec;
    if (database.target.empty())
        throw std::invalid_argument("no database file named");
    if (!passwordFile.empty())
        throw std::invalid_argument("--db-password-file is for a PostgreSQL database");
    return database;
}

} // namespace kxsys::lab::record
