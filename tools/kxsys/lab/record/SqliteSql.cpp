// The history's SQL for SQLite (3.35 or later: RETURNING, upserts, partial indexes).
#include "lab/record/DialectSql.h"

namespace kxsys::lab::record {
namespace {

// Turns a column of Unix seconds into UTC text that sorts by time: 86400 gives
// 1970-01-02T00:00:00Z. NULL stays NULL, which history_present relies on when it picks the rows
// whose `removed` is NULL. The argument must be a string literal, because it is pasted between two
// others.
#define KX_ISO(column) "strftime('%Y-%m-%dT%H:%M:%SZ', " column ", 'unixepoch')"

// Every item a station ever had, so that what was on a station at a time is one look-up per item.
#define KX_STATION_ITEMS \
    "CREATE TABLE station_item (station TEXT NOT NULL, item TEXT NOT NULL, root TEXT NOT NULL, " \
    "PRIMARY KEY (station, item, root));\n"

// Schema 1 lacked the station states' window start, the station items and the views.
#define KX_VIEWS                                                                                              \
    "CREATE VIEW history_presence AS SELECT p.root, p.station, p.item, d.serial, d.bus, d.vendor, "           \
    "d.product, d.location, d.vendor_id, d.product_id, d.properties, " KX_ISO("p.from_time") " AS arrived, " \
    "p.from_known AS arrived_known, " KX_ISO("p.from_after") " AS arrived_after, " KX_ISO("p.to_time")       \
    " AS removed, p.to_known AS removed_known, " KX_ISO("p.to_after") " AS removed_after "                   \
    "FROM presence p JOIN device_detail d ON d.digest = p.detail;\n"                                          \
    "CREATE VIEW history_present AS SELECT * FROM history_presence WHERE removed IS NULL;\n"                  \
    "CREATE VIEW history_station_changes AS SELECT root, station, state, " KX_ISO("at_time") " AS at, "      \
    "known, " KX_ISO("after") " AS after FROM station_state;\n"                                               \
    "CREATE VIEW history_station_now AS SELECT root, station, state, " KX_ISO("at_time") " AS since, known " \
    "FROM station_state s WHERE id = (SELECT max(id) FROM station_state t WHERE t.root = s.root AND "        \
    "t.station = s.station);\n"

// An interval with no to_time is still open, and the partial index presence_open allows one such
// row per station, item and root; closed ones may repeat as long as from_time differs. A presence
// row points to its details by digest, and history_presence leaves out a row whose detail is gone,
// being an inner join. history_station_now goes by the highest id, not the latest time: of the ids
// 3 and 7 for one station and root it shows 7, whatever their at_time.
const char kCreateSchema[] =
    "CREATE TABLE kxsys_history (name TEXT PRIMARY KEY, value TEXT NOT NULL);\n"
    "CREATE TABLE device_detail (digest INTEGER PRIMARY KEY, bus TEXT NOT NULL, vendor TEXT NOT NULL, "
    "product TEXT NOT NULL, serial TEXT NOT NULL, location TEXT NOT NULL, vendor_id TEXT NOT NULL, "
    "vendor_name TEXT NOT NULL, product_id TEXT NOT NULL, product_name TEXT NOT NULL, properties TEXT NOT NULL);\n"
    "CREATE TABLE presence (id INTEGER PRIMARY KEY, root TEXT NOT NULL, station TEXT NOT NULL, "
    "item TEXT NOT NULL, serial TEXT NOT NULL, detail INTEGER NOT NULL REFERENCES device_detail(digest), "
    "from_time INTEGER NOT NULL, from_known TEXT NOT NULL, from_after INTEGER, "
    "to_time INTEGER, to_known TEXT, to_after INTEGER, UNIQUE (station, item, root, from_time));\n"
    "CREATE UNIQUE INDEX presence_open ON presence (station, item, root) WHERE to_time IS NULL;\n"
    "CREATE INDEX presence_serial ON presence (serial, from_time);\n"
    "CREATE INDEX presence_station_end ON presence (station, to_time);\n"
    "CREATE INDEX presence_from ON presence (from_time);\n"
    "CREATE INDEX presence_to ON presence (to_time);\n"
    "CREATE TABLE station_state (id INTEGER PRIMARY KEY, root TEXT NOT NULL, station TEXT NOT NULL, "
    "state TEXT NOT NULL, at_time INTEGER NOT NULL, known TEXT NOT NULL, after INTEGER, "
    "UNIQUE (station, root, at_time, state));\n"
    "CREATE INDEX station_state_at ON station_state (at_time);\n"
    "CREATE TABLE recorder (root TEXT PRIMARY KEY, alive INTEGER NOT NULL);\n" KX_STATION_ITEMS KX_VIEWS
    "INSERT INTO kxsys_history VALUES ('format', 'kxsys history'), ('version', '2');\n";

// Must end in the same schema as kCreateSchema, so both share the macros, and `after` is the last
// column in either. Rows from before get NULL in it. DISTINCT is needed because an item with three
// intervals has three presence rows, while the key of station_item admits one. The text has no
// BEGIN or COMMIT, so applying it as a whole is up to the caller.
const char kMigrateFrom1[] = "ALTER TABLE station_state ADD COLUMN after INTEGER;\n" KX_STATION_ITEMS
                             "INSERT INTO station_item SELECT DISTINCT station, item, root FROM presence;\n" KX_VIEWS
                             "UPDATE kxsys_history SET value = '2' WHERE name = 'version';\n";

} // namespace

// The entries are matched to the members by position. The table list can be asked of an empty
// file, whereas the second query cannot even be prepared before kxsys_history exists. `extern` is
// there because a namespace-scope const is otherwise private to its source file.
extern const DialectSql kSqliteSql{
    "SELECT name FROM sqlite_master WHERE type = 'table'",
    "SELECT name, value FROM kxsys_history",
    kCreateSchema,
    kMigrateFrom1,
};

} // namespace kxsys::lab::record
