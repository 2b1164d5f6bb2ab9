/*
 * Builds the JSON tree of a report: reportJson wraps the identity and an array of deviceJson
 * results, and deviceJson converts each property value through ValueToJson. Writing the tree out
 * is left to the caller.
 */
#include "report/JsonOutput.h"

#include "report/TagNames.h"
#include "report/ValueText.h"

namespace kxsys {
namespace {

// std::visit needs a matching overload for each alternative of PropertyValue. An empty value
// becomes null, and nlohmann also writes a NaN or infinite double as null.
struct ValueToJson {
    Json operator()(std::monostate) const { return nullptr; }
    Json operator()(bool v) const { return v; }
    Json operator()(int32_t v) const { return v; }
    Json operator()(uint32_t v) const { return v; }
    Json operator()(double v) const { return v; }
    Json operator()(const GUID &v) const { return guidText(v); }
    Json operator()(const std::string &v) const { return v; }
    Json operator()(const kxSysAttrTimestampUTC &v) const { return timestampText(v); }
};

} // namespace

Json identityJson(const ExpertIdentity &identity) {
    return Json{{"id", identity.id}, {"name", identity.name}, {"shortName", identity.shortName},
                {"version", identity.version}};
}

Json deviceJson(const DeviceRecord &device) {
    Json properties = Json::object();
    // Keys are tag names, so if a tag occurs twice the later value replaces the earlier one.
    for (const Property &property : device.properties)
        properties[tagName(property.tag)] = std::visit(ValueToJson{}, property.value);
    return Json{{"item", device.item}, {"properties", std::move(properties)}};
}

Json reportJson(const ExpertIdentity &identity, const std::vector<DeviceRecord> &devices) {
    Json list = Json::array();
    for (const DeviceRecord &device : devices)
        list.push_back(deviceJson(device));
    return Json{{"expert", identityJson(identity)}, {"devices", std::move(list)}};
}

} // namespace kxsys
