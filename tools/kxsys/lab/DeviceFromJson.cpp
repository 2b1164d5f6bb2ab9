/*
 * Builds a DeviceRecord from a device's JSON object. Each property name is looked up first as a
 * known tag, whose type decides how the value is read; failing that it is taken as a 0x number,
 * typed by the JSON kind of its value. One name or value that does not fit refuses the whole
 * device. The properties come out sorted by tag, whatever order the JSON gave.
 */
#include "lab/DeviceFromJson.h"

#include "filter/ValueParsing.h"
#include "report/TagNames.h"

#include <algorithm>
#include <cstdlib>

namespace kxsys::lab {
namespace {

// Needs at least one character after the prefix, so a bare "0x" is no tag number, and neither is
// "123".
std::optional<ULONG> numberedTag(const std::string &name) {
    if (name.size() < 3 || name.compare(0, 2, "0x") != 0)
        return std::nullopt;
    const std::optional<uint32_t> tag = unsignedNumber(name);
    return tag ? std::optional<ULONG>(*tag) : std::nullopt;
}

std::optional<Property> typedValue(ULONG tag, ULONG type, const Json &value) {
    Property property{tag, type, {}};
    switch (type) {
    case kxSysTypeBool:
        if (!value.is_boolean())
            return std::nullopt;
        property.value = value.get<bool>();
        break;
    case kxSysTypeLong:
        if (!value.is_number_integer() || value.get<int64_t>() < INT32_MIN || value.get<int64_t>() > INT32_MAX)
            return std::nullopt;
        property.value = static_cast<int32_t>(value.get<int64_t>());
        break;
    // The JSON parser holds a literal without a minus sign as unsigned, so -1 is refused here, and
    // so is 4294967296, one above UINT32_MAX, rather than cut to 0.
    case kxSysTypeULong:
        if (!value.is_number_unsigned() || value.get<uint64_t>() > UINT32_MAX)
            return std::nullopt;
        property.value = static_cast<uint32_t>(value.get<uint64_t>());
        break;
    case kxSysTypeDouble:
        if (!value.is_number())
            return std::nullopt;
        property.value = value.get<double>();
        break;
    case kxSysTypeGuid: {
        const std::optional<GUID> id = value.is_string() ? guid(value.get<std::string>()) : std::nullopt;
        if (!id)
            return std::nullopt;
        property.value = *id;
        break;
    }
    case kxSysTypeString:
        if (!value.is_string())
            return std::nullopt;
        property.value = value.get<std::string>();
        break;
    default:
        break; // timestamps and unknown types: kept as present, without a value
    }
    return property;
}

// A tag given by number carries no type: its JSON kind says what it is.
std::optional<Property> untypedValue(ULONG tag, const Json &value) {
    if (value.is_boolean())
        return typedValue(tag, kxSysTypeBool, value);
    // Unsigned is asked first because is_number_integer() is true of unsigned numbers too. So 5
    // becomes a ULong and -5 a Long; 4294967296 is tried as a ULong alone and refuses the device.
    if (value.is_number_unsigned())
        return typedValue(tag, kxSysTypeULong, value);
    if (value.is_number_integer())
        return typedValue(tag, kxSysTypeLong, value);
    if (value.is_number_float())
        return typedValue(tag, kxSysTypeDouble, value);
    if (value.is_string())
        return typedValue(tag, kxSysTypeString, value);
    return Property{tag, 0, {}};
}

} // namespace

std::optional<DeviceRecord> deviceFromJson(const Json &json) {
    if (!json.is_object())
        return std::nullopt;
    const auto item = json.find("item");
    const auto properties = json.find("properties");
    // The order of the tests matters: get_ref throws on a value that is not a string.
    if (item == json.end() || !item->is_string() || item->get_ref<const std::string &>().empty() ||
        properties == json.end() || !properties->is_object())
        return std::nullopt;
    DeviceRecord device;
    device.item = item->get<std::string>();
    for (const auto &[name, value] : properties->items()) {
        std::optional<Property> property;
        if (const std::optional<NamedTagType> named = tagNamed(name))
            property = typedValue(named->tag, named->type, value);
        else if (const std::optional<ULONG> tag = numberedTag(name))
            property = untypedValue(*tag, value);
        if (!property)
            return std::nullopt;
        device.properties.push_back(std::move(*property));
    }
    // Stable, so that two entries with the same tag, say one by name and one by number, keep the
    // order they were read in.
    std::stable_sort(device.properties.begin(), device.properties.end(),
                     [](const Property &a, const Property &b) { return a.tag < b.tag; });
    return device;
}

} // namespace kxsys::lab
