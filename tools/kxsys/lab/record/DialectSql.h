// The SQL that differs between the database dialects: where the tables are listed, and the
// schema (column types, the views' time functions). Each dialect's texts are in its own file
// (SqliteSql.cpp, PostgresSql.cpp); the schema is the same on both. The statements the history
// runs on it are one text for both (HistorySql.h).
#pragma once

namespace kxsys::lab::record {

struct DialectSql {
    const char *tableNames;   // () -> name: the tables where the history's tables would be
    const char *readMeta;     // () -> name, value
    const char *createSchema; // script: the current schema, its views and its version
    const char *migrateFrom1; // script: schema 1 to the current one
};

extern const DialectSql kSqliteSql;
extern const DialectSql kPostgresSql;

} // namespace kxsys::lab::record
