// The history's SQL for PostgreSQL (12 or later).
#include "lab/record/DialectSql.h"

namespace kxsys::lab::record {
namespace {

// Rows reach the reader without column names, so this order is a contract: id, root, station and
// item, ten columns of detail, then time, known and after for the start and again for the end, 20
// in all. The query for a station at a given time spells out the same list because it starts from
// station_item; change both together. The inner join loses no interval, since detail is NOT NULL
// and references device_detail. The trailing space lets a WHERE clause follow directly.
#define KX_INTERVAL_SELECT                                                                                    \
    "SELECT p.id, p.root, p.station, p.item, d.bus, d.vendor, d.product, d.serial, d.location, d.vendor_id, " \
    "d.vendor_name, d.product_id, d.product_name, d.properties, p.from_time, p.from_known, p.from_after, "    \
    "p.to_time, p.to_known, p.to_after FROM presence p JOIN device_detail d ON d.digest = p.detail "
// Six columns, again read by position. The alias s is part of the contract: the clauses appended
// to it compare s with a second reading of the table, t, to pick a station's latest state.
#define KX_STATE_SELECT "SELECT s.root, s.station, s.state, s.at_time, s.known, s.after FROM station_state s "
// The argument must be a string literal, as it is joined to its neighbours at compile time. AT
// TIME ZONE 'UTC' keeps the result independent of the session's time zone, and the quoted T and Z
// are copied literally: 0 gives 1970-01-01T00:00:00Z. A NULL time stays NULL, which
// history_present relies on when it tests removed IS NULL.
#define KX_ISO(column) "to_char(to_timestamp(" column ") AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"')"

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

// The order matters: device_detail precedes presence, which references it, and the views follow
// their tables. presence_open is a partial unique index, so an item of a station can have one open
// interval per root and any number of ended ones. The UNIQUE on from_time is the conflict target
// of the interval insert below. presence repeats the detail's serial so that searches by serial,
// and the check whether a detail is still in use, can go through presence_serial. This creates
// version 2 directly; a change here needs its counterpart in a migration.
const char kCreateSchema[] =
    "CREATE TABLE kxsys_history (name TEXT PRIMARY KEY, value TEXT NOT NULL);\n"
    "CREATE TABLE device_detail (digest BIGINT PRIMARY KEY, bus TEXT NOT NULL, vendor TEXT NOT NULL, "
    "product TEXT NOT NULL, serial TEXT NOT NULL, location TEXT NOT NULL, vendor_id TEXT NOT NULL, "
    "vendor_name TEXT NOT NULL, product_id TEXT NOT NULL, product_name TEXT NOT NULL, properties TEXT NOT NULL);\n"
    "CREATE TABLE presence (id BIGSERIAL PRIMARY KEY, root TEXT NOT NULL, station TEXT NOT NULL, "
    "item TEXT NOT NULL, serial TEXT NOT NULL, detail BIGINT NOT NULL REFERENCES device_detail(digest), "
    "from_time BIGINT NOT NULL, from_known TEXT NOT NULL, from_after BIGINT, "
    "to_time BIGINT, to_known TEXT, to_after BIGINT, UNIQUE (station, item, root, from_time));\n"
    "CREATE UNIQUE INDEX presence_open ON presence (station, item, root) WHERE to_time IS NULL;\n"
    "CREATE INDEX presence_serial ON presence (serial, from_time);\n"
    "CREATE INDEX presence_station_end ON presence (station, to_time);\n"
    "CREATE INDEX presence_from ON presence (from_time);\n"
    "CREATE INDEX presence_to ON presence (to_time);\n"
    "CREATE TABLE station_state (id BIGSERIAL PRIMARY KEY, root TEXT NOT NULL, station TEXT NOT NULL, "
    "state TEXT NOT NULL, at_time BIGINT NOT NULL, known TEXT NOT NULL, after BIGINT, "
    "UNIQUE (station, root, at_time, state));\n"
    "CREATE INDEX station_state_at ON station_state (at_time);\n"
    "CREATE TABLE recorder (root TEXT PRIMARY KEY, alive BIGINT NOT NULL);\n" KX_STATION_ITEMS KX_VIEWS
    "INSERT INTO kxsys_history VALUES ('format', 'kxsys history'), ('version', '2');\n";

// Brings a version 1 database to the layout of kCreateSchema. The column is added before the
// views, because history_station_changes reads it; in older rows it stays NULL, meaning no window
// start. station_item is filled from the recorded intervals, since the query for a station at a
// given time begins there and would otherwise miss items from before the migration. The version is
// raised last, after the steps it vouches for.
const char kMigrateFrom1[] = "ALTER TABLE station_state ADD COLUMN after BIGINT;\n" KX_STATION_ITEMS
                             "INSERT INTO station_item SELECT DISTINCT station, item, root FROM presence;\n" KX_VIEWS
                             "UPDATE kxsys_history SET value = '2' WHERE name = 'version';\n";

} // namespace

// Initialised by position, so the texts must keep the order of DialectSql's members; extern gives
// the const object external linkage. An interval insert that meets the same start time reopens
// that row with the new detail: a device that changes within the second it arrived, say 1000,
// keeps one row. Old intervals and states are deleted at most $2 at a time, and each station's
// newest state is spared whatever its age. A detail goes once no interval refers to it. States at
// the same time are ranked by id, so the later insert wins.
extern const DialectSql kPostgresSql{
    "SELECT table_name FROM information_schema.tables WHERE table_schema = current_schema()",
    "SELECT name, value FROM kxsys_history",
    kCreateSchema,
    kMigrateFrom1,

    KX_INTERVAL_SELECT "WHERE p.root = $1 AND p.to_time IS NULL",
    KX_STATE_SELECT "WHERE s.root = $1 AND s.id = (SELECT max(id) FROM station_state t WHERE t.root = s.root "
                    "AND t.station = s.station)",
    "SELECT alive FROM recorder WHERE root = $1",
    "INSERT INTO recorder (root, alive) VALUES ($1, $2) ON CONFLICT (root) DO UPDATE SET alive = excluded.alive",
    "INSERT INTO device_detail VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11) "
    "ON CONFLICT (digest) DO NOTHING RETURNING digest",
    "SELECT bus, vendor, product, serial, location, vendor_id, vendor_name, product_id, product_name, properties "
    "FROM device_detail WHERE digest = $1",
    "INSERT INTO presence (root, station, item, serial, detail, from_time, from_known, from_after) "
    "VALUES ($1, $2, $3, $4, $5, $6, $7, $8) ON CONFLICT (station, item, root, from_time) DO UPDATE SET "
    "detail = excluded.detail, to_time = NULL, to_known = NULL, to_after = NULL",
    "UPDATE presence SET to_time = $4, to_known = $5, to_after = $6 WHERE station = $2 AND item = $3 AND root = $1 "
    "AND to_time IS NULL",
    "INSERT INTO station_item VALUES ($1, $2, $3) ON CONFLICT DO NOTHING",
    "INSERT INTO station_state (root, station, state, at_time, known, after) VALUES ($1, $2, $3, $4, $5, $6) "
    "ON CONFLICT DO NOTHING",
    "DELETE FROM presence WHERE id IN (SELECT id FROM presence WHERE to_time < $1 ORDER BY to_time LIMIT $2) "
    "RETURNING id",
    "DELETE FROM station_state WHERE id IN (SELECT id FROM station_state s WHERE at_time < $1 AND id <> "
    "(SELECT max(id) FROM station_state t WHERE t.root = s.root AND t.station = s.station) LIMIT $2) RETURNING id",
    "SELECT max(digest) FROM (SELECT digest FROM device_detail WHERE digest > $1 ORDER BY digest LIMIT $2) AS page",
    "DELETE FROM device_detail WHERE digest > $1 AND digest <= $2 AND NOT EXISTS (SELECT 1 FROM presence p "
    "WHERE p.serial = device_detail.serial AND p.detail = device_detail.digest)",

    KX_INTERVAL_SELECT "WHERE p.serial = $1 ORDER BY p.from_time DESC, p.id DESC",
    KX_INTERVAL_SELECT "WHERE p.station = $1 AND p.item = $2 ORDER BY p.from_time DESC, p.id DESC",
    // per item of the station: its last interval begun by then, if not ended by then
    "SELECT p.id, p.root, p.station, p.item, d.bus, d.vendor, d.product, d.serial, d.location, d.vendor_id, "
    "d.vendor_name, d.product_id, d.product_name, d.properties, p.from_time, p.from_known, p.from_after, "
    "p.to_time, p.to_known, p.to_after FROM station_item s JOIN presence p ON p.id = (SELECT q.id FROM presence q "
    "WHERE q.station = s.station AND q.item = s.item AND q.root = s.root AND q.from_time <= $2 "
    "ORDER BY q.from_time DESC LIMIT 1) JOIN device_detail d ON d.digest = p.detail "
    "WHERE s.station = $1 AND (p.to_time IS NULL OR p.to_time > $2) ORDER BY p.root, p.item",
    KX_INTERVAL_SELECT "WHERE p.to_time IS NULL ORDER BY p.root, p.station, p.item",
    KX_STATE_SELECT "WHERE s.station = $1 AND s.at_time <= $2 AND NOT EXISTS (SELECT 1 FROM station_state t "
                    "WHERE t.station = s.station AND t.root = s.root AND t.at_time <= $2 AND (t.at_time > s.at_time "
                    "OR (t.at_time = s.at_time AND t.id > s.id))) ORDER BY s.root",
    KX_INTERVAL_SELECT "WHERE p.from_time >= $1 AND p.from_time <= $2 ORDER BY p.from_time, p.id",
    KX_INTERVAL_SELECT "WHERE p.to_time >= $1 AND p.to_time <= $2 ORDER BY p.to_time, p.id",
    KX_STATE_SELECT "WHERE s.at_time >= $1 AND s.at_time <= $2 ORDER BY s.at_time, s.id",
    KX_INTERVAL_SELECT
    "WHERE p.to_time IS NOT NULL AND p.to_time >= $1 AND ((p.serial <> '' AND NOT EXISTS (SELECT 1 FROM presence q "
    "WHERE q.serial = p.serial AND (q.to_time IS NULL OR q.to_time > p.to_time OR (q.to_time = p.to_time AND "
    "q.id > p.id)))) OR (p.serial = '' AND NOT EXISTS (SELECT 1 FROM presence q WHERE q.station = p.station AND "
    "q.item = p.item AND q.root = p.root AND (q.to_time IS NULL OR q.to_time > p.to_time)))) "
    "ORDER BY p.to_time DESC, p.id DESC",
};

} // namespace kxsys::lab::record
