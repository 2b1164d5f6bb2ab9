#include "vornsim/DeviceDescription.h"

#include "devices/AttributeNames.h"
#include "devices/Cp1252.h"
#include "devices/FormError.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iterator>
#include <string_view>

namespace vornsim {
namespace {

using nlohmann::json;

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Ten characters at most means one to eight digits after the prefix, so the shifts below cannot
// push bits out of the word. "0x1a2b" gives 0x1A2B; a bare "0x" is refused.
std::optional<uint32_t> parseHexWord(const std::string &text) {
    if (text.size() < 3 || text.size() > 10 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
        return std::nullopt;
    uint32_t word = 0;
    for (size_t i = 2; i < text.size(); ++i) {
        const int digit = hexDigit(text[i]);
        if (digit < 0)
            return std::nullopt;
        word = (word << 4) | uint32_t(digit);
    }
    return word;
}

// Returns nullopt for a key that is not purely digits, so the caller can try it as a name. A
// number that is too large throws instead, because no name could match it.
std::optional<uint32_t> decimalNumber(const std::string &key, const std::string &where) {
    if (key.empty() || key.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    // The length test comes first: ten digits always fit unsigned long long, so std::stoull cannot
    // throw its own out-of-range error.
    if (key.size() > 10 || std::stoull(key) > 0xFFFFFFFFull)
        throw FormError(where + ": attribute number " + key + " is above 0xFFFFFFFF");
    return uint32_t(std::stoull(key));
}

std::string quotedKey(AttributeTable table, const std::string &key) {
    return std::string(tableKey(table)) + "." + key;
}

// A key is an attribute number in decimal or one of the table's names; a typo must not read 0.
uint32_t attributeOfKey(AttributeTable table, const std::string &key) {
    const std::string where = quotedKey(table, key);
    if (const std::optional<uint32_t> number = decimalNumber(key, where))
        return *number;
    if (const std::optional<uint32_t> number = attributeNumber(table, key))
        return *number;
    // A known name in the wrong table gets its own message: "serial" under "codes" is reported as
    // a name under "values".
    if (const std::optional<AttributeTable> owner = tableOfName(key))
        throw FormError(where + ": \"" + key + "\" is a name under \"" + std::string(tableKey(*owner)) +
                        "\", not \"" + std::string(tableKey(table)) + "\"");
    throw FormError(where + ": unknown attribute name (give a number or one of: " + namesOf(table) + ")");
}

// An absent member gives nullptr, but one of the wrong type throws, and that includes an explicit
// JSON null. The pointer refers into the caller's object and is valid only as long as that object
// is.
const json *member(const json &object, const char *name, json::value_t type, const char *typeName) {
    const auto found = object.find(name);
    if (found == object.end())
        return nullptr;
    if (found->type() != type)
        throw FormError(std::string("\"") + name + "\" must be " + typeName);
    return &*found;
}

uint32_t fourCharacterCode(const json &value, const std::string &where) {
    if (!value.is_string())
        throw FormError(where + ": a code must be a string");
    const std::string &text = value.get_ref<const std::string &>();
    if (text.size() != 4)
        throw FormError(where + ": code \"" + text + "\" is not exactly four characters");
    // The first character ends up in the highest byte: " pci" becomes 0x20706369.
    uint32_t code = 0;
    for (char c : text) {
        // The size test above counts UTF-8 bytes, so a two-byte character with two ASCII letters
        // passes it and is caught here.
        if (uint8_t(c) >= 0x80)
            throw FormError(where + ": code \"" + text + "\" is not ASCII");
        code = (code << 8) | uint8_t(c);
    }
    return code;
}

// Fills the table from the entry's member and answers the member in one canonical form: keys as
// numbers, values as read, so that the same device written with names or numbers is one device.
template <class Value, class Convert>
json readTable(const json &entry, AttributeTable table, std::map<uint32_t, Value> &attributes, Convert convert) {
    const json *object = member(entry, std::string(tableKey(table)).c_str(), json::value_t::object, "an object");
    // A null result means the entry has no such table, as distinct from an empty object for a
    // table that is present but empty.
    if (object == nullptr)
        return nullptr;
    // Remembers which spelling first gave each number, so that a conflict can be reported with
    // both keys as written.
    std::map<uint32_t, std::string> keyOf;
    json canonical = json::object();
    for (const auto &[key, value] : object->items()) {
        const uint32_t number = attributeOfKey(table, key);
        Value read = convert(value, quotedKey(table, key));
        // "1" and "vendor" name the same value attribute, and emplace leaves the earlier key in
        // place when the second arrives. Converted values are compared, so "0x10" and 16 agree
        // while 16 and 17 throw. The comparison must come before the assignment below, which
        // overwrites the earlier value.
        const auto [earlier, first] = keyOf.emplace(number, key);
        if (!first && attributes[number] != read)
            throw FormError(quotedKey(table, earlier->second) + " and " + quotedKey(table, key) +
                            " give attribute " + std::to_string(number) + " different values");
        attributes[number] = std::move(read);
        // Texts keep their UTF-8 form: the stored Windows-1252 bytes need not be valid JSON text.
        canonical[std::to_string(number)] = table == AttributeTable::Texts ? value : json(attributes[number]);
    }
    return canonical;
}

// The keys a device entry may have: the three attribute tables, the node's identifier, and a name
// or comment for the reader. Any other key is a mistake, most often a misspelt table whose
// attributes would otherwise vanish without a word.
constexpr std::string_view kEntryKeys[] = {"name", "comment", "codes", "values", "texts", "guid"};

void checkEntryKeys(const json &entry) {
    for (const auto &[key, value] : entry.items()) {
        (void)value;
        if (std::find(std::begin(kEntryKeys), std::end(kEntryKeys), key) != std::end(kEntryKeys))
            continue;
        std::string known;
        for (std::string_view name : kEntryKeys)
            known += std::string(known.empty() ? "" : ", ") + std::string(name);
        throw FormError("unknown key \"" + key + "\" (a device has: " + known + ")");
    }
}

} // namespace

// Accepts a non-negative JSON integer or a "0x" string. Negative numbers and numbers with a
// fraction part, even 1.0, are not stored as unsigned by the parser and fall through to the last
// throw.
uint32_t parseWord(const json &value, const std::string &where) {
    if (value.is_number_unsigned()) {
        // Read at full width first, so that 4294967296 is refused rather than cut to 0.
        const auto number = value.get<unsigned long long>();
        if (number <= 0xFFFFFFFFull)
            return uint32_t(number);
        throw FormError(where + ": value " + value.dump() + " is above 0xFFFFFFFF");
    }
    if (value.is_string()) {
        if (auto word = parseHexWord(value.get_ref<const std::string &>()))
            return *word;
        throw FormError(where + ": value " + value.dump() + " is not a \"0x\" number up to 0xFFFFFFFF");
    }
    throw FormError(where + ": value " + value.dump() + " is not a number from 0 to 0xFFFFFFFF");
}

std::optional<Guid> parseGuid(const std::string &text) {
    std::string digits = text;
    // Braces are removed only as a pair; with just one of them the length is 37 and the next test
    // refuses the text.
    if (digits.size() == 38 && digits.front() == '{' && digits.back() == '}')
        digits = digits.substr(1, 36);
    // The length is tested first, which keeps the four index accesses in range.
    if (digits.size() != 36 || digits[8] != '-' || digits[13] != '-' || digits[18] != '-' || digits[23] != '-')
        return std::nullopt;
    digits.erase(std::remove(digits.begin(), digits.end(), '-'), digits.end());
    // The erase drops every hyphen, so an extra one in place of a digit shows up here as a count
    // below 32.
    if (digits.size() != 32)
        return std::nullopt;
    // Holds the bytes in text order. For 01234567-89AB-CDEF-... it starts 01 23 45 67 89 AB CD EF,
    // and the array returned starts 67 45 23 01 AB 89 EF CD.
    uint8_t bytes[16];
    for (size_t i = 0; i < 16; ++i) {
        const int high = hexDigit(digits[2 * i]), low = hexDigit(digits[2 * i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes[i] = uint8_t(high << 4 | low);
    }
    // The text lists the fields most significant first; memory holds the first three little-endian.
    return Guid{bytes[3], bytes[2], bytes[1], bytes[0], bytes[5], bytes[4], bytes[7], bytes[6],
                bytes[8], bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]};
}

DeviceDescription parseDeviceEntry(const json &entry) {
    if (!entry.is_object())
        throw FormError("a device must be an object");
    checkEntryKeys(entry);
    DeviceDescription device;
    // Starts as a full copy, so name, comment and guid count towards the identity as written; only
    // the attribute tables are rewritten.
    json identity = entry;
    const auto keepCanonical = [&identity](AttributeTable table, json canonical) {
        // An absent table stays absent in the identity instead of being added as null.
        if (!canonical.is_null())
            identity[std::string(tableKey(table))] = std::move(canonical);
    };
    keepCanonical(AttributeTable::Codes, readTable(entry, AttributeTable::Codes, device.codes, fourCharacterCode));
    keepCanonical(AttributeTable::Values, readTable(entry, AttributeTable::Values, device.values, parseWord));
    keepCanonical(AttributeTable::Texts,
                  readTable(entry, AttributeTable::Texts, device.texts, [](const json &value, const std::string &where) {
                      if (!value.is_string())
                          throw FormError(where + ": a text must be a string");
                      return utf8ToCp1252(value.get_ref<const std::string &>());
                  }));
    if (const json *guid = member(entry, "guid", json::value_t::string, "a string")) {
        device.guid = parseGuid(guid->get_ref<const std::string &>());
        if (!device.guid)
            throw FormError("guid " + guid->dump() + " is not of the form {01234567-89AB-CDEF-0123-456789ABCDEF}");
    }
    // The library's default object type keeps keys sorted, so the order in the file does not
    // matter. {"values": {"id": "0x10"}} and {"values": {"0": 16}} both dump as
    // {"values":{"0":16}}.
    device.identity = identity.dump();
    return device;
}

} // namespace vornsim
