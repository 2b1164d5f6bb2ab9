/*
 * Holds the SQL of the history's storage as one constant table, with $N parameters left for the
 * caller to bind. Presence rows point at shared device_detail rows by digest. An interval is open
 * while its to_time is NULL, and closing, reopening and listing what is present all turn on that.
 * Details are pruned in two steps: one statement finds the last digest of a page, and the next
 * deletes the unused details up to it.
 */
#include "lab/record/HistorySql.h"

namespace kxsys::lab::record {
namespace {

// This is a macro because only adjacent literals are joined by the compiler, and the trailing
// space keeps the clause that follows apart from p.detail. The intervalsAt statement starts from
// station_item and so repeats the twenty columns by hand; a change to them must be made in both
// places. The inner join leaves out an interval whose detail row is gone, which is why
// pruneDetails checks for presence rows first.
#define KX_INTERVAL_SELECT                                                                                    \
    "SELECT p.id, p.root, p.station, p.item, d.bus, d.vendor, d.product, d.serial, d.location, d.vendor_id, " \
    "d.vendor_name, d.product_id, d.product_name, d.properties, p.from_time, p.from_known, p.from_after, "    \
    "p.to_time, p.to_known, p.to_after FROM presence p JOIN device_detail d ON d.digest = p.detail "
// The clauses appended to this rely on the alias s; their subqueries use t for the other rows of
// the same table.
#define KX_STATE_SELECT "SELECT s.root, s.station, s.state, s.at_time, s.known, s.after FROM station_state s "

} // namespace

// Entries match HistorySql's members by position and all are plain strings, so a swapped pair or a
// lost comma can still compile. Replaying an openInterval row clears its end, which opens it
// again. pruneStates spares the highest id per root and station, so the last state survives
// however old it is. When states share an at_time, stationStateAt takes the higher id: of 7 and 9,
// it answers 9. goneSince leaves out a serial that is open or closed later anywhere; without a
// serial it compares station, item and root.
extern const HistorySql kHistorySql{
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
