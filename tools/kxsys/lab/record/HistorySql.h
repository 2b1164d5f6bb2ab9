// Every statement the history runs, in one table, in the SQL both dialects take (SQLite 3.35 or
// later and PostgreSQL 12 or later: $N parameters, RETURNING, upserts, partial indexes). Every
// interval query answers kIntervalColumns in this order:
//   id, root, station, item, bus, vendor, product, serial, location, vendor_id, vendor_name,
//   product_id, product_name, properties, from_time, from_known, from_after, to_time, to_known, to_after
// and every station state query: root, station, state, at_time, known, after.
#pragma once

namespace kxsys::lab::record {

inline constexpr int kIntervalColumns = 20;
inline constexpr int kStationStateColumns = 6;

struct HistorySql {
    const char *openIntervals;  // (root)
    const char *lastStates;     // (root)
    const char *recorderAlive;  // (root) -> alive
    const char *markAlive;      // (root, time)
    const char *insertDetail;   // (key, bus, vendor, product, serial, location, vendor_id, vendor_name,
                                //  product_id, product_name, properties) -> key when inserted
    const char *readDetail;     // (key) -> bus, ..., properties
    const char *openInterval;   // (root, station, item, serial, detail, from_time, from_known, from_after)
    const char *closeInterval;  // (root, station, item, to_time, to_known, to_after): the open one
    const char *addStationItem; // (station, item, root)
    const char *addState;       // (root, station, state, at_time, known, after)
    const char *pruneIntervals; // (before, limit) -> id
    const char *pruneStates;    // (before, limit) -> id
    const char *detailPage;     // (after key, limit) -> key, the last of the page
    const char *pruneDetails;   // (after key, up to key)

    const char *intervalsOfSerial; // (serial)
    const char *intervalsOfItem;   // (station, item)
    const char *intervalsAt;       // (station, time)
    const char *presentIntervals;  // ()
    const char *stationStateAt;    // (station, time)
    const char *arrivalsBetween;   // (since, until)
    const char *removalsBetween;   // (since, until)
    const char *statesBetween;     // (since, until)
    const char *goneSince;         // (since)
};

extern const HistorySql kHistorySql;

} // namespace kxsys::lab::record
