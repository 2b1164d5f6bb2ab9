/*
 * Turns one broker message, a topic and its payload, into a LabMessage that says what the model
 * should do with it. The topic is parsed first and decides how the payload is read; size limits
 * are checked before any JSON is. Content that cannot be used comes back as Junk with a warning
 * instead of an exception, and so does running out of memory. In the other direction, a kept
 * device can be turned back into a full record from its stored properties.
 */
#include "lab/codec/LabMessage.h"

#include "report/DeviceJson.h"
#include "report/Inventory.h"
#include "report/InventoryOutput.h"
#include "text/TerminalText.h"

namespace kxsys::lab {
namespace {

constexpr size_t kTopicWidth = 160; // in a warning
constexpr size_t kNameWidth = 64;

// The station is the one the topic names, if any: warnings are bounded per station.
LabMessage junk(const std::string &topic, const std::string &why, std::string station = {}) {
    // Topic texts come from the broker, so they pass through terminalText before they reach a
    // warning.
    LabMessage message;
    message.kind = LabMessage::Kind::Junk;
    message.station = std::move(station);
    message.warning = "skipping " + terminalText(topic, kTopicWidth) + ": " + why;
    return message;
}

// Serves status and session topics alike; the caller relabels the latter. The message arrives with
// its station already set from the topic.
LabMessage readStatus(const std::string &topic, std::string_view payload, LabMessage message) {
    std::string why;
    std::optional<StationStatus> status = readStationStatus(payload, why);
    if (!status)
        return junk(topic, why, std::move(message.station));
    message.kind = LabMessage::Kind::Status;
    message.status = std::move(*status);
    return message;
}

// The line is filled in two runs, inventory columns first and id texts after them. The sum must be
// exactly 10, or the second run would leave places empty or write past the array.
static_assert(kInventoryColumns.size() + kInventoryIdFields == kLabDeviceColumns,
              "a lab device's line is the inventory's CSV line");

LabMessage readDevice(const std::string &topic, std::string_view payload, LabMessage message,
                      PropertiesText properties) {
    std::optional<DeviceFromJson> published = readDeviceJson(payload);
    if (!published)
        return junk(topic, "not a station's device", std::move(message.station));
    DeviceRecord &device = published->device;
    // The payload repeats its item and station, and both must equal the topic's. Otherwise one
    // station's message could be entered under another's name.
    if (device.item != message.item || published->station != message.station)
        return junk(topic,
                    "a device of another topic (item '" + terminalText(device.item, kNameWidth) + "', station '" +
                        terminalText(published->station, kNameWidth) + "')",
                    std::move(message.station));
    message.kind = LabMessage::Kind::Device;
    LabDevice &lab = message.device;
    lab.item = message.item;
    for (size_t i = 0; i < kInventoryColumns.size(); ++i)
        lab.line[i] = columnText(device, kInventoryColumns[i]);
    std::array<std::string, kInventoryIdFields> ids = inventoryIdTexts(device);
    std::move(ids.begin(), ids.end(), lab.line.begin() + kInventoryColumns.size());
    lab.since = std::move(published->since);
    lab.session = std::move(published->session);
    // Copied out of the payload, which is only a view here. Under Drop the field stays empty.
    if (properties == PropertiesText::Keep)
        lab.properties = std::string(devicePropertiesText(payload));
    return message;
}

LabMessage readMessage(const std::string &root, const std::string &topic, std::string_view payload,
                       PropertiesText properties, const MessageLimits &limits) {
    const std::optional<LabTopic> parsed = parseLabTopic(root, topic);
    if (!parsed)
        return junk(topic, "not a topic a station publishes");
    LabMessage message;
    message.station = parsed->station;
    message.item = parsed->item;
    // Returned with the default kind and without looking at the payload.
    if (parsed->kind == TopicKind::Events)
        return message;
    // Has to come before the readers: an empty retained payload is how MQTT deletes a message, not
    // a broken record.
    if (payload.empty()) {
        if (parsed->kind == TopicKind::Device)
            message.kind = LabMessage::Kind::DeviceCleared;
        return message; // an empty status or session record is deleted: nothing to show
    }
    if (const std::optional<std::string> exceeded = limitExceeded(payload, limits))
        return junk(topic, *exceeded, std::move(message.station));
    if (parsed->kind == TopicKind::Device)
        return readDevice(topic, payload, std::move(message), properties);
    message = readStatus(topic, payload, std::move(message));
    // Only a record that was read well becomes a Session; Junk keeps its kind and its warning.
    if (parsed->kind == TopicKind::Session && message.kind == LabMessage::Kind::Status)
        message.kind = LabMessage::Kind::Session;
    return message;
}

} // namespace

// Builds a small device message and lets the usual reader parse it: item 0a1b2c3d with properties
// {} gives {"item":"0a1b2c3d","properties":{}}. The item is inserted unescaped, which relies on
// its being hex digits. A device read with PropertiesText::Drop leaves nothing after the last
// colon, which is not valid JSON.
std::optional<DeviceRecord> labDeviceRecord(const LabDevice &device) {
    std::string text = "{\"";
    text += DeviceJsonFields::item;
    text += "\":\"" + device.item + "\",\"";
    text += DeviceJsonFields::properties;
    text += "\":" + device.properties + "}";
    std::optional<DeviceFromJson> read = readDeviceJson(text);
    return read ? std::optional<DeviceRecord>(std::move(read->device)) : std::nullopt;
}

LabMessage readLabMessage(const std::string &root, std::string_view topicView, std::string_view payload,
                          PropertiesText properties, const MessageLimits &limits) {
    try {
        // The topic is copied inside the try, so that a failure of this allocation is caught as
        // well.
        return readMessage(root, std::string(topicView), payload, properties, limits);
    } catch (const std::bad_alloc &) {
        // What the attempt took is free again: the short warning fits.
        LabMessage skipped;
        // The station stays empty, so the warning counts for no particular station.
        skipped.kind = LabMessage::Kind::Junk;
        skipped.warning = "skipping " + terminalText(topicView, kTopicWidth) + ": a message of " +
                          byteCountText(payload.size()) + ", not enough memory to read it";
        return skipped;
    }
}

} // namespace kxsys::lab
