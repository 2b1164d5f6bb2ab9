// What the page's server serves, kept current by the page outlet: the page's copy of the lab, the
// numbered events of its changes and the streams that carry them. One lock keeps a snapshot and
// the event numbers consistent: a snapshot told sequence N holds every event up to N.
#pragma once

#include "lab/model/LabModel.h"
#include "lab/page/EventStream.h"
#include "lab/page/PageLab.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kxsys::lab::page {

class PageFeed {
public:
    PageFeed(size_t maxStreams, size_t streamQueue);

    void whole(const LabModel &lab, bool first);
    void changed(const LabChange &change, const LabModel &lab);
    void connectionLost(const std::string &reason);

    std::string labJson() const;
    std::string stationsJson() const;
    std::optional<std::string> deviceJson(const std::string &station, const std::string &item) const;
    // The Prometheus text form; `recorderBacklog` when a recorder runs.
    std::string metricsText(std::optional<std::uint64_t> recorderBacklog) const;

    // nullptr when maxStreams are open already (or the feed is closed).
    std::shared_ptr<EventStream> subscribe();
    void unsubscribe(const std::shared_ptr<EventStream> &stream);
    // Ends every stream, and refuses new ones: the server stops.
    void close();

private:
    void publishLocked(const std::string &event, const std::string &data);

    const size_t maxStreams_;
    const size_t streamQueue_;
    mutable std::mutex mutex_;
    PageLab lab_;
    std::uint64_t sequence_ = 0;
    std::uint64_t changes_ = 0;
    std::uint64_t droppedStreams_ = 0;
    bool brokerConnected_ = false;
    bool closed_ = false;
    std::vector<std::shared_ptr<EventStream>> streams_;
    // The last snapshot made, while no event came since: many pages (re)loading at once cost one.
    mutable std::string stationsCache_;
    mutable std::uint64_t stationsCacheSequence_ = 0;
};

// A change as the event's data: `kxsys lab --watch --json`'s object ({"event", "station", "time",
// "item", "device"}), with the station's "state", "since" and "lost", and the device's "since".
std::string changeEventJson(const LabChange &change, const LabModel &lab);

} // namespace kxsys::lab::page
