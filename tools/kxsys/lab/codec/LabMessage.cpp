#include "lab/codec/LabMessage.h"

#include "report/DeviceJson.h"
#include "report/Inventory.h"
#include "report/InventoryOutput.h"

namespace kxsys::lab {
namespace {

LabMessage junk(const std::string &topic, const std::string &why) {
    LabMessage message;
    message.kind = LabMessage::Kind::Junk;
    message.warning = "skipping " + topic + ": " + why;
    return message;
}

std::string stringMember(const Json &json, const char *name) {
    const auto found = json.find(name);
    return found != json.end() && found->is_string() ? found->get<std::string>() : std::string();
}

LabMessage readStatus(const std::string &topic, const Json &json, LabMessage message) {
    const auto state = json.find("state");
    const auto since = json.find("since");
    if (state == json.end() || !state->is_string() || since == json.end() || !(since->is_string() || since->is_null()))
        return junk(topic, "not a station's status");
    const std::string &text = state->get_ref<const std::string &>();
    if (text != "online" && text != "offline")
        return junk(topic, "not a station's status (state '" + text + "')");
    message.kind = LabMessage::Kind::Status;
    message.status.online = text == "online";
    if (since->is_string())
        message.status.since = since->get<std::string>();
    if (const auto expert = json.find("expert"); expert != json.end() && expert->is_object()) {
        message.status.expertName = stringMember(*expert, "name");
        message.status.expertVersion = stringMember(*expert, "version");
    }
    return message;
}

static_assert(kInventoryColumns.size() + kInventoryIdFields == kLabDeviceColumns,
              "a lab device's line is the inventory's CSV line");

LabMessage readDevice(const std::string &topic, std::string_view payload, LabMessage message,
                      PropertiesText properties) {
    std::optional<DeviceFromJson> published = readDeviceJson(payload);
    if (!published)
        return junk(topic, "not a station's device");
    DeviceRecord &device = published->device;
    if (device.item != message.item || published->station != message.station)
        return junk(topic, "a device of another topic (item '" + device.item + "', station '" + published->station + "')");
    message.kind = LabMessage::Kind::Device;
    LabDevice &lab = message.device;
    lab.item = message.item;
    for (size_t i = 0; i < kInventoryColumns.size(); ++i)
        lab.line[i] = columnText(device, kInventoryColumns[i]);
    std::array<std::string, kInventoryIdFields> ids = inventoryIdTexts(device);
    std::move(ids.begin(), ids.end(), lab.line.begin() + kInventoryColumns.size());
    lab.since = std::move(published->since);
    if (properties == PropertiesText::Keep)
        lab.properties = std::string(devicePropertiesText(payload));
    return message;
}

} // namespace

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
                          PropertiesText properties) {
    const std::string topic(topicView);
    const std::optional<LabTopic> parsed = parseLabTopic(root, topic);
    if (!parsed)
        return junk(topic, "not a topic a station publishes");
    LabMessage message;
    message.station = parsed->station;
    message.item = parsed->item;
    if (parsed->kind == TopicKind::Events)
        return message;
    if (payload.empty()) {
        if (parsed->kind == TopicKind::Device)
            message.kind = LabMessage::Kind::DeviceCleared;
        return message; // an empty status is a deleted status: nothing to show
    }
    if (parsed->kind == TopicKind::Device)
        return readDevice(topic, payload, std::move(message), properties);
    const Json json = Json::parse(payload.begin(), payload.end(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return junk(topic, "not JSON");
    return readStatus(topic, json, std::move(message));
}

} // namespace kxsys::lab
