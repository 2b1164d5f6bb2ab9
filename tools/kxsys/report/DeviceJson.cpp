/*
 * Turns a device record into JSON and reads a device message back. Reading is driven by the
 * parser's events: DeviceReader packs a value into a Scalar, and propertyNamed makes a typed
 * Property of it or refuses it, which ends the parse. The finished record is moved out by
 * result(), so that comes once, after a successful parse. The properties' source text is found
 * separately, by a bracket walk that relies on the text having been parsed before.
 */
#include "report/DeviceJson.h"

#include "text/ValueParsing.h"
#include "report/TagNames.h"
#include "report/ValueText.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace kxsys {
namespace {

using Fields = DeviceJsonFields;

// One overload per alternative of PropertyValue, so that booleans and numbers reach JSON without
// converting into one another. GUIDs and timestamps have no JSON kind and go out as text.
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


// One JSON value that is not an object or an array.
struct Scalar {
    // Says which one of the fields below holds the value; the others keep their defaults.
    enum class Kind { Null, Bool, Signed, Unsigned, Float, Text } kind = Kind::Null;
    bool flag = false;
    int64_t signedNumber = 0;
    uint64_t unsignedNumber = 0;
    double floating = 0;
    std::string text;

    bool isInteger() const { return kind == Kind::Signed || kind == Kind::Unsigned; }
    // The value as a signed 64-bit number, when it is an integer that fits.
    std::optional<int64_t> asSigned() const {
        if (kind == Kind::Signed)
            return signedNumber;
        // Tested before the cast: 9223372036854775808 (2^63) and above have no signed 64-bit
        // counterpart.
        if (kind == Kind::Unsigned && unsignedNumber <= uint64_t(INT64_MAX))
            return int64_t(unsignedNumber);
        return std::nullopt;
    }
};

// The "0x" prefix and at least one character after it are required, so a plain "123" is not taken
// for a tag.
std::optional<ULONG> numberedTag(const std::string &name) {
    if (name.size() < 3 || name.compare(0, 2, "0x") != 0)
        return std::nullopt;
    const std::optional<uint32_t> tag = unsignedNumber(name);
    return tag ? std::optional<ULONG>(*tag) : std::nullopt;
}

// Returns nullopt when the JSON kind or the range does not fit the type, and the caller then
// refuses the whole message. A text is moved out of value, so a Scalar serves for one call.
std::optional<Property> typedValue(ULONG tag, ULONG type, Scalar &value) {
    Property property{tag, type, {}};
    switch (type) {
    case kxSysTypeBool:
        if (value.kind != Scalar::Kind::Bool)
            return std::nullopt;
        property.value = value.flag;
        break;
    case kxSysTypeLong: {
        // The parser delivers 5 as Unsigned and -5 as Signed. Both are legal here, so asSigned
        // brings them to one form before the 32-bit range is checked.
        const std::optional<int64_t> number = value.asSigned();
        if (!number || *number < INT32_MIN || *number > INT32_MAX)
            return std::nullopt;
        property.value = static_cast<int32_t>(*number);
        break;
    }
    case kxSysTypeULong:
        // A negative number arrives as Signed and fails on its kind; 4294967296 has the right kind
        // but fails on the range.
        if (value.kind != Scalar::Kind::Unsigned || value.unsignedNumber > UINT32_MAX)
            return std::nullopt;
        property.value = static_cast<uint32_t>(value.unsignedNumber);
        break;
    case kxSysTypeDouble:
        // Whole numbers are accepted too, since a writer may put 3 for 3.0. Integers beyond 2^53
        // can lose their lowest digits in the conversion.
        if (value.kind == Scalar::Kind::Float)
            property.value = value.floating;
        else if (value.kind == Scalar::Kind::Signed)
            property.value = double(value.signedNumber);
        else if (value.kind == Scalar::Kind::Unsigned)
            property.value = double(value.unsignedNumber);
        else
            return std::nullopt;
        break;
    case kxSysTypeGuid: {
        const std::optional<GUID> id = value.kind == Scalar::Kind::Text ? guid(value.text) : std::nullopt;
        if (!id)
            return std::nullopt;
        property.value = *id;
        break;
    }
    case kxSysTypeString:
        if (value.kind != Scalar::Kind::Text)
            return std::nullopt;
        property.value = std::move(value.text);
        break;
    default:
        break; // timestamps and unknown types: kept as present, without a value
    }
    return property;
}

// A tag given by number carries no type: its JSON kind says what it is.
std::optional<Property> untypedValue(ULONG tag, Scalar &value) {
    switch (value.kind) {
    case Scalar::Kind::Bool: return typedValue(tag, kxSysTypeBool, value);
    // The sign decides the type: under a numbered tag 5 becomes a ULong and -5 a Long, whatever
    // type the tag had in the bag it came from.
    case Scalar::Kind::Unsigned: return typedValue(tag, kxSysTypeULong, value);
    case Scalar::Kind::Signed: return typedValue(tag, kxSysTypeLong, value);
    case Scalar::Kind::Float: return typedValue(tag, kxSysTypeDouble, value);
    case Scalar::Kind::Text: return typedValue(tag, kxSysTypeString, value);
    case Scalar::Kind::Null: break;
    }
    // A null keeps the tag in the record, with type 0 and no value.
    return Property{tag, 0, {}};
}

// Known names go first, as they bring the type with them. A name that is neither known nor a
// number gives nullopt, so a single such tag refuses the message.
std::optional<Property> propertyNamed(const std::string &name, Scalar &value) {
    if (const std::optional<NamedTagType> named = tagNamed(name))
        return typedValue(named->tag, named->type, value);
    if (const std::optional<ULONG> tag = numberedTag(name))
        return untypedValue(*tag, value);
    return std::nullopt;
}

// The JSON library's event interface, for the one form of a device message: the top-level
// members item, properties, station, since and session (others are skipped), and in properties one
// scalar per tag.
class DeviceReader final : public nlohmann::json_sax<Json> {
    static constexpr size_t kTypicalProperties = 32; // a device of the maker's has about 20

public:
    bool null() override { return scalar(Scalar{}); }
    bool boolean(bool value) override {
        Scalar s;
        s.kind = Scalar::Kind::Bool;
        s.flag = value;
        return scalar(std::move(s));
    }
    bool number_integer(number_integer_t value) override {
        Scalar s;
        s.kind = Scalar::Kind::Signed;
        s.signedNumber = value;
        return scalar(std::move(s));
    }
    bool number_unsigned(number_unsigned_t value) override {
        Scalar s;
        s.kind = Scalar::Kind::Unsigned;
        s.unsignedNumber = value;
        return scalar(std::move(s));
    }
    bool number_float(number_float_t value, const string_t &) override {
        Scalar s;
        s.kind = Scalar::Kind::Float;
        s.floating = value;
        return scalar(std::move(s));
    }
    bool string(string_t &value) override {
        Scalar s;
        s.kind = Scalar::Kind::Text;
        s.text = value; // copied, not taken: the parser's buffer keeps its room for the next text
        return scalar(std::move(s));
    }
    bool binary(binary_t &) override { return false; }

    bool start_object(std::size_t) override { return open(true); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(false); }
    bool end_array() override { return close(); }
    bool key(string_t &value) override {
        key_.assign(value); // both keep their room: no allocation per key
        return true;
    }
    // The parser returns this value to its caller, so malformed text ends in a false from
    // sax_parse and not in an exception.
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override { return false; }

    std::optional<DeviceFromJson> result() {
        // An empty item name counts as a missing one, while an empty properties object is
        // accepted.
        if (!sawItem_ || !sawProperties_ || published_.device.item.empty())
            return std::nullopt;
        // A station writes its properties in tag order: sorting is for other writers.
        std::vector<Property> &properties = published_.device.properties;
        const auto byTag = [](const Property &a, const Property &b) { return a.tag < b.tag; };
        // The sort is stable: of two entries with the same tag, say one by name and one by number,
        // the first written stays first, and that is the one DeviceRecord::find returns.
        if (!std::is_sorted(properties.begin(), properties.end(), byTag))
            std::stable_sort(properties.begin(), properties.end(), byTag);
        return std::move(published_);
    }

private:
    bool open(bool object) {
        // Inside a skipped member only the nesting is counted. For "extra": {"a": [1]} skipping_
        // goes 1, 2, 1, 0 while depth_ stays 1, so the next key is read as a top-level member
        // again.
        if (skipping_ > 0) {
            ++skipping_;
            return true;
        }
        switch (depth_) {
        case 0: // the message itself: an object
            depth_ = object ? 1 : 0;
            return object;
        case 1:
            if (key_ == Fields::properties) {
                if (object)
                    published_.device.properties.reserve(kTypicalProperties);
                // Set only for an object; an array under this name returns false below and stops
                // the parse.
                sawProperties_ = object;
                depth_ = object ? 2 : 1;
                return object;
            }
            if (key_ == Fields::item)
                return false;
            ++skipping_; // a member this form does not know
            return true;
        default:
            return false; // a property's value is never an object or an array
        }
    }

    bool close() {
        // Mirrors open(): the bracket being closed was counted in skipping_ if that is above zero,
        // else in depth_.
        if (skipping_ > 0)
            --skipping_;
        else
            --depth_;
        return true;
    }

    bool scalar(Scalar value) {
        // This test must come first: within a skipped member key_ may hold a nested "item" or
        // "station" that is not the message's own.
        if (skipping_ > 0)
            return true;
        if (depth_ == 0)
            return false; // the message is one value, not an object
        if (depth_ == 2) {
            std::optional<Property> property = propertyNamed(key_, value);
            if (!property)
                return false;
            published_.device.properties.push_back(std::move(*property));
            return true;
        }
        if (key_ == Fields::item) {
            if (value.kind != Scalar::Kind::Text)
                return false;
            published_.device.item = std::move(value.text);
            sawItem_ = true;
        } else if (key_ == Fields::properties) {
            // A scalar in place of the properties object, null included, refuses the message,
            // whereas a station or since that is not text is passed over and stays empty.
            return false;
        } else if (key_ == Fields::station && value.kind == Scalar::Kind::Text) {
            published_.station = std::move(value.text);
        } else if (key_ == Fields::since && value.kind == Scalar::Kind::Text) {
            published_.since = std::move(value.text);
        } else if (key_ == Fields::session && value.kind == Scalar::Kind::Text) {
            published_.session = std::move(value.text);
        }
        return true;
    }

    DeviceFromJson published_;
    std::string key_;
    // 0 outside the message, 1 among its members, 2 inside properties. It decides what key_ means:
    // a member name at 1, a tag at 2.
    int depth_ = 0;
    int skipping_ = 0; // nesting inside a member that is skipped
    bool sawItem_ = false;
    bool sawProperties_ = false;
};

// The text of a top-level member's value in JSON already read whole and valid: a walk over its
// strings and brackets, no second parse.
std::string_view memberText(std::string_view text, std::string_view name) {
    size_t depth = 0;
    size_t valueStart = std::string_view::npos;
    bool wanted = false; // the value that follows is the wanted member's
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            const size_t start = i + 1;
            // A backslash takes the next character with it, so an escaped quote does not end the
            // string. Brackets inside strings are passed over here and never reach the depth
            // count.
            for (++i; i < text.size() && text[i] != '"'; ++i)
                if (text[i] == '\\')
                    ++i;
            // At depth 1 a string followed by a colon is a member name; a string value has no
            // colon after it and leaves wanted unchanged.
            if (depth == 1 && valueStart == std::string_view::npos) {
                size_t after = i + 1;
                while (after < text.size() && std::isspace(static_cast<unsigned char>(text[after])))
                    ++after;
                if (after < text.size() && text[after] == ':')
                    wanted = text.substr(start, i - start) == name;
            }
        } else if (c == '{' || c == '[') {
            if (depth == 1 && wanted && valueStart == std::string_view::npos)
                valueStart = i;
            ++depth;
        } else if (c == '}' || c == ']') {
            // Back at depth 1, the bracket just closed ends the value. In
            // {"item":"a","properties":{}} the value starts at 25 and closes at 26, so 26 + 1 - 25
            // = 2 characters are returned: {}.
            --depth;
            if (depth == 1 && valueStart != std::string_view::npos)
                return text.substr(valueStart, i + 1 - valueStart);
        }
    }
    // Reached when the member is absent or its value is neither an object nor an array.
    return {};
}

} // namespace

// A property without a readable value is written as null, so that its tag still shows. Entries
// that share a tag name collapse into one, with the later value.
Json deviceJson(const DeviceRecord &device) {
    Json properties = Json::object();
    for (const Property &property : device.properties)
        properties[tagName(property.tag)] = std::visit(ValueToJson{}, property.value);
    return Json{{Fields::item, device.item}, {Fields::properties, std::move(properties)}};
}

std::optional<DeviceFromJson> readDeviceJson(std::string_view text) {
    DeviceReader reader;
    // The last argument asks for strict parsing: anything but whitespace after the closing brace
    // makes the text fail.
    if (!Json::sax_parse(text.begin(), text.end(), &reader, nlohmann::json::input_format_t::json, true))
        return std::nullopt;
    return reader.result();
}

std::string_view devicePropertiesText(std::string_view text) { return memberText(text, Fields::properties); }

} // namespace kxsys
