/*
 * Builds the SqlStore for the chosen database, giving it a connection and the matching SQL
 * dialect.
 */
#include "lab/record/HistoryStore.h"

#include "lab/record/PostgresConnection.h"
#include "lab/record/SqlStore.h"
#include "lab/record/SqliteConnection.h"

namespace kxsys::lab::record {

std::unique_ptr<HistoryStore> openHistoryStore(const HistoryDatabase &database, StoreMode mode) {
    if (database.dialect == HistoryDatabase::Dialect::Postgres)
        return std::make_unique<SqlStore>(std::make_unique<PostgresConnection>(database.target, database.passwordFile),
                                          kPostgresSql, mode, database.target);
    auto connection = std::make_unique<SqliteConnection>(database.target, mode);
    // Taken before the move, which leaves connection null; the object itself lives on inside the
    // store.
    SqliteConnection &sqlite = *connection;
    auto store = std::make_unique<SqlStore>(std::move(connection), kSqliteSql, mode, database.target);
    // Reached only once the store has been built, so a throw there skips it.
    if (mode == StoreMode::Record)
        sqlite.useWriteAheadLog();
    return store;
}

} // namespace kxsys::lab::record
