/*
 * Keeps the page's copy of the lab in step with the model, numbers what happens and hands it to
 * the open streams, and renders snapshots and metrics from the same state. An update runs in a
 * fixed order under the feed's mutex: the state is altered, then publishLocked() raises sequence_
 * and offers the event, so state and number agree for whoever locks next. Snapshots are made on
 * request, the stations' text being cached by sequence number. A stream's own mutex is taken
 * inside the feed's; a stream knows nothing of the feed, so that order cannot turn round.
 */
#include "lab/page/PageFeed.h"

#include "lab/page/JsonText.h"

#include <algorithm>

namespace kxsys::lab::page {
namespace {

const char *changeName(LabChange::Kind kind) {
    switch (kind) {
    case LabChange::Kind::StationOnline: return "online";
    case LabChange::Kind::StationOffline: return "offline";
    case LabChange::Kind::Arrival: return "arrival";
    case LabChange::Kind::Removal: return "removal";
    case LabChange::Kind::Changed: return "changed";
    }
    return "";
}

// Writes one sample line, preceded by HELP and TYPE when `header` is true. The text format allows
// these once per metric name, so further samples of a name, with other labels, pass false.
void appendMetric(std::string &out, const char *name, const char *type, const char *help,
                  const std::string &labels, std::uint64_t value, bool header = true) {
    if (header) {
        out += "# HELP ";
        out += name;
        out += ' ';
        out += help;
        out += "\n# TYPE ";
        out += name;
        out += ' ';
        out += type;
        out += '\n';
    }
    out += name;
    out += labels;
    out += ' ';
    out += std::to_string(value);
    out += '\n';
}

} // namespace

std::string changeEventJson(const LabChange &change, const LabModel &lab) {
    std::string out = "{\"event\":\"";
    out += changeName(change.kind);
    out += "\",\"station\":";
    appendJsonString(out, change.station);
    out += ",\"time\":";
    appendJsonString(out, change.time);
    // For a station no longer in the model, state, since and lost are left out rather than written
    // as null.
    const auto station = lab.stations().find(change.station);
    if (station != lab.stations().end()) {
        out += ",\"state\":\"";
        out += stateName(station->second.state);
        out += "\",\"since\":";
        if (station->second.since)
            appendJsonString(out, *station->second.since);
        else
            out += "null";
        out += station->second.lost ? ",\"lost\":true" : ",\"lost\":false";
    }
    const bool aboutDevice = change.kind != LabChange::Kind::StationOnline && change.kind != LabChange::Kind::StationOffline;
    if (aboutDevice) {
        out += ",\"item\":";
        appendJsonString(out, change.item);
    }
    // When the change carries no device, the event still names the item but has no device member.
    if (aboutDevice && change.device) {
        out += ",\"device\":{";
        for (size_t c = 0; c < kLabDeviceColumns; ++c) {
            out += c ? ",\"" : "\"";
            out += kDeviceColumnNames[c];
            out += "\":";
            appendJsonString(out, change.device->line[c]);
        }
        out += ",\"since\":";
        appendJsonString(out, change.device->since);
        out += '}';
    }
    out += '}';
    return out;
}

PageFeed::PageFeed(size_t maxStreams, size_t streamQueue) : maxStreams_(maxStreams), streamQueue_(streamQueue) {}

// The caller must hold mutex_ and have altered the state already. One text is built and shared by
// the streams, so their queues hold pointers, not copies. The blank line at the end completes the
// event for the client, so `data` must hold no raw line break; the JSON passed here has its
// strings' breaks escaped.
void PageFeed::publishLocked(const std::string &event, const std::string &data) {
    ++sequence_;
    auto text = std::make_shared<const std::string>("id: " + std::to_string(sequence_) + "\nevent: " + event +
                                                    "\ndata: " + data + "\n\n");
    for (const auto &stream : streams_)
        if (!stream->offer(text))
            ++droppedStreams_;
    // A dropped stream leaves the list now; its connection ends when it next looks.
    streams_.erase(std::remove_if(streams_.begin(), streams_.end(),
                                  [](const std::shared_ptr<EventStream> &stream) { return stream->dropped(); }),
                   streams_.end());
}

void PageFeed::whole(const LabModel &lab, bool first) {
    std::lock_guard<std::mutex> lock(mutex_);
    lab_.replace(lab);
    // A whole set arriving is what marks the broker as connected; connectionLost() clears it.
    brokerConnected_ = true;
    ++changes_;
    publishLocked("whole", first ? "{\"first\":true}" : "{\"first\":false}");
}

void PageFeed::changed(const LabChange &change, const LabModel &lab) {
    // Built before locking, since it reads only the arguments: the formatting holds up no reader
    // of the feed.
    std::string data = changeEventJson(change, lab);
    std::lock_guard<std::mutex> lock(mutex_);
    lab_.apply(change, lab);
    ++changes_;
    publishLocked("change", data);
}

void PageFeed::connectionLost(const std::string &reason) {
    std::lock_guard<std::mutex> lock(mutex_);
    brokerConnected_ = false;
    // This raises sequence_ though the lab is unchanged, which also retires the cached stations
    // text, where the broker's state is written.
    publishLocked("lost", "{\"reason\":" + jsonString(reason) + "}");
}

std::string PageFeed::labJson() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lab_.labJson();
}

std::string PageFeed::stationsJson() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // The test for empty is needed before the first event, when both numbers are 0 and would
    // match.
    if (stationsCache_.empty() || stationsCacheSequence_ != sequence_) {
        stationsCache_ = lab_.stationsJson(sequence_, stationsCache_.size());
        // The text ends in a bracket, a brace and a newline, so two characters from the end is
        // just before the closing brace: the member lands after the stations array.
        stationsCache_.insert(stationsCache_.size() - 2,
                              brokerConnected_ ? ",\"broker\":\"connected\"" : ",\"broker\":\"disconnected\"");
        stationsCacheSequence_ = sequence_;
    }
    return stationsCache_;
}

std::optional<std::string> PageFeed::deviceJson(const std::string &station, const std::string &item) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lab_.deviceJson(station, item);
}

std::string PageFeed::metricsText(std::optional<std::uint64_t> recorderBacklog) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const LabCounts counts = lab_.counts();
    std::string out;
    const char *stations = "kxsys_lab_stations";
    const char *stationsHelp = "Stations of the lab by state.";
    appendMetric(out, stations, "gauge", stationsHelp, "{state=\"online\"}", counts.online);
    appendMetric(out, stations, "gauge", stationsHelp, "{state=\"offline\"}", counts.offline, false);
    appendMetric(out, stations, "gauge", stationsHelp, "{state=\"unknown\"}", counts.unknown, false);
    appendMetric(out, "kxsys_lab_devices", "gauge", "Devices of all stations, an offline station's as last known.", "",
                 counts.devices);
    appendMetric(out, "kxsys_lab_changes_total", "counter",
                 "Changes of the lab received from the broker (whole sets included).", "", changes_);
    appendMetric(out, "kxsys_lab_broker_connected", "gauge", "1 while the broker's connection is up.", "",
                 brokerConnected_ ? 1 : 0);
    appendMetric(out, "kxsys_page_streams", "gauge", "Event streams open.", "", streams_.size());
    appendMetric(out, "kxsys_page_streams_dropped_total", "counter",
                 "Event streams dropped because their client fell behind.", "", droppedStreams_);
    // Without a recorder the metric is absent, not 0, which would read as a recorder that has
    // caught up.
    if (recorderBacklog)
        appendMetric(out, "kxsys_lab_recorder_backlog", "gauge", "Changes waiting to be written by the recorder.", "",
                     *recorderBacklog);
    return out;
}

std::shared_ptr<EventStream> PageFeed::subscribe() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_ || streams_.size() >= maxStreams_)
        return nullptr;
    // The start number is read under the lock that also guards publishing: with sequence_ at 41
    // the stream's first event is 42, so a snapshot told 41 or more leaves no gap before it.
    streams_.push_back(std::make_shared<EventStream>(streamQueue_, sequence_));
    return streams_.back();
}

void PageFeed::unsubscribe(const std::shared_ptr<EventStream> &stream) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Does nothing when the stream has left the list already, as after a drop or close().
    streams_.erase(std::remove(streams_.begin(), streams_.end(), stream), streams_.end());
}

void PageFeed::close() {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    // Closing wakes the connections that wait; the pointer subscribe() gave them keeps their
    // stream alive after the list is cleared.
    for (const auto &stream : streams_)
        stream->close();
    streams_.clear();
}

} // namespace kxsys::lab::page
