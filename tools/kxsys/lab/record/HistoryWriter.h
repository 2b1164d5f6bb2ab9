// The recorder's writing, on any store: applies the queued changes of the lab to the history,
// replays without adding rows, and reconciles the open intervals with a lab known to be whole.
// It keeps the root's open intervals and station states in memory (the recorder's lock makes it
// the root's only writer) so that a change costs one or two statements.
#pragma once

#include "lab/record/HistoryStore.h"
#include "lab/record/RecordedChange.h"

#include <map>
#include <set>
#include <unordered_map>
#include <utility>

namespace kxsys::lab::record {

class HistoryWriter {
public:
    // Reads the root's open intervals, states and the last recorder's time from the store.
    HistoryWriter(HistoryStore &store, std::string root);

    // Inside a transaction the caller began; throws what the store throws, after which this
    // writer must not be used again (its memory may be ahead of the database).
    void apply(const RecordedChange &change);

    const std::string &root() const { return root_; }

private:
    struct Open {
        int64_t detailKey;
        int64_t from;
    };
    using Key = std::pair<std::string, std::string>; // station, item

    void reconcile(const RecordedChange &change);
    void arrive(const std::string &station, const LabDevice &device, const TimeKnown &from);
    void remove(const Key &key, const TimeKnown &end);
    void setState(const std::string &station, StationStateValue state, const TimeKnown &at);
    int64_t detailKey(const DeviceDetail &detail);

    HistoryStore &store_;
    std::string root_;
    std::map<Key, Open> open_;
    std::map<std::string, StationStateValue> states_;
    std::optional<int64_t> lastRecorded_; // the previous recorder's last commit, until the first whole
    std::optional<int64_t> gapStart_;     // the broker connection was lost then, until the next whole
    std::unordered_map<int64_t, int64_t> details_; // digest -> key, written in this run
    std::set<Key> stationItems_;                   // noted in this run
};

DeviceDetail detailOf(const LabDevice &device);

} // namespace kxsys::lab::record
