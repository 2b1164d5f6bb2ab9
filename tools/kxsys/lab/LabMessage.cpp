/*
 * Sorts one broker message by its topic, then reads the payload as that topic calls for. The
 * topic's station and item go first into a LabMessage, which readStatus or readDevice completes,
 * or which junk replaces with a warning when the payload does not fit. Nothing is kept between
 * calls, and running out of memory while reading ends in a junk message instead of an exception.
 */
#include "lab/LabMessage.h"

#include "lab/DeviceFromJson.h"
#include "text/TerminalText.h"

namespace kxsys::lab {
namespace {

constexpr size_t kTopicWidth = 160; // in a warning
constexpr size_t kNameWidth = 64;

// The station is the one the topic names, if any: warnings are bounded per station.
LabMessage junk(const std::string &topic, const std::string &why, std::string station = {}) {
    LabMessage message;
    message.kind = LabMessage::Kind::Junk;
    message.station = std::move(station);
    message.warning = "skipping " + terminalText(topic, kTopicWidth) + ": " + why;
    return message;
}

// The message comes in with the topic's station already set; on failure the station passes on to
// the junk message, with the reason readStationStatus left in why.
LabMessage readStatus(const std::string &topic, std::string_view payload, LabMessage message) {
    std::string why;
    std::optional<StationStatus> status = readStationStatus(payload, why);
    if (!status)
        return junk(topic, why, std::move(message.station));
    message.kind = LabMessage::Kind::Status;
    message.status = std::move(*status);
    return message;
}

LabMessage readDevice(const std::string &topic, std::string_view payload, LabMessage message,
                      const std::vector<WhereCondition> &conditions) {
    const std::optional<PublishedDevice> published = readPublishedDevice(payload);
    if (!published)
        return junk(topic, "not a station's device", std::move(message.station));
    const DeviceRecord &device = published->device;
    // The payload names its item and station as well, and both must equal the topic's; otherwise a
    // device stored under another's topic would be shown in the wrong place.
    if (device.item != message.item || published->station != message.station)
        return junk(topic,
                    "a device of another topic (item '" + terminalText(device.item, kNameWidth) + "', station '" +
                        terminalText(published->station, kNameWidth) + "')",
                    std::move(message.station));
    message.kind = LabMessage::Kind::Device;
    for (size_t i = 0; i < kInventoryColumns.size(); ++i)
        message.line[i] = columnText(device, kInventoryColumns[i]);
    // A device that fails the conditions is still a Device message, with the flag false, so the
    // caller can tell it from a cleared topic or junk.
    message.meetsConditions = meetsAll(conditions, device);
    return message;
}

LabMessage readMessage(const std::string &root, const std::string &topic, std::string_view payload,
                       const std::vector<WhereCondition> &deviceConditions, const MessageLimits &limits) {
    const std::optional<LabTopic> parsed = parseLabTopic(root, topic);
    if (!parsed)
        return junk(topic, "not a topic a station publishes");
    LabMessage message;
    message.station = parsed->station;
    message.item = parsed->item;
    // Returned as the default Kind::Other, before the payload is looked at.
    if (parsed->kind == TopicKind::Events)
        return message;
    // An empty payload is how MQTT clears a retained message, so it is handled before the readers,
    // which expect JSON.
    if (payload.empty()) {
        if (parsed->kind == TopicKind::Device)
            message.kind = LabMessage::Kind::DeviceCleared;
        return message; // an empty status is a deleted status: nothing to show
    }
    // Checked before parsing, so that an oversized payload costs no memory for its contents.
    if (const std::optional<std::string> exceeded = limitExceeded(payload, limits)) {
        return junk(topic, *exceeded, std::move(message.station));
    }
    if (parsed->kind == TopicKind::Device)
        return readDevice(topic, payload, std::move(message), deviceConditions);
    return readStatus(topic, payload, std::move(message));
}

} // namespace

LabMessage readLabMessage(const std::string &root, std::string_view topicView, std::string_view payload,
                          const std::vector<WhereCondition> &deviceConditions, const MessageLimits &limits) {
    try {
        return readMessage(root, std::string(topicView), payload, deviceConditions, limits);
    } catch (const std::bad_alloc &) {
        // What the attempt took is free again: the short warning fits.
        LabMessage skipped;
        skipped.kind = LabMessage::Kind::Junk;
        skipped.warning = "skipping " + terminalText(topicView, kTopicWidth) + ": a message of " +
                          byteCountText(payload.size()) + ", not enough memory to read it";
        return skipped;
    }
}

} // namespace kxsys::lab
