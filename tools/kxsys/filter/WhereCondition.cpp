/*
 * Turns the text of a --where option into a condition, which pairs that text with a test on a
 * device record, and filters device lists by such conditions. parseWhereCondition splits the text
 * and looks the name up first among the tags, then among the inventory columns; tagTest,
 * columnTest or patternTest then builds the test. Values are converted and refused while parsing,
 * so a wrong one throws UsageError before a device is tested. The tests own copies of what they
 * compare with, and a test on a tag fails when the device lacks it.
 */
#include "filter/WhereCondition.h"

#include "KxsysError.h"
#include "filter/TextMatch.h"
#include "text/ValueParsing.h"
#include "report/Inventory.h"
#include "report/ItemName.h"
#include "report/TagNames.h"

#include <algorithm>
#include <cstring>

namespace kxsys {
namespace {

using Test = std::function<bool(const DeviceRecord &)>;

// Data4 is an array, so memcmp compares its eight bytes where == would compare addresses.
bool sameGuid(const GUID &a, const GUID &b) {
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 && std::memcmp(a.Data4, b.Data4, 8) == 0;
}

// Changes ASCII letters only, so the bytes of a UTF-8 sequence stay as they are. "USB" and "usb"
// become the same key for the bus lookup.
std::string lowerCase(std::string text) {
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

// Being noreturn, it may end a switch case without a break: control cannot fall into the next one.
[[noreturn]] void refuseValue(const std::string &name, const std::string &value, const std::string &expected) {
    throw UsageError("--where " + name + ": '" + value + "' is not " + expected);
}

// T is deduced from the expected value and also chooses what findAs looks for, so callers must
// pass the type the tag is stored as: int32_t and uint32_t are not interchangeable.
template <class T> Test hasValue(ULONG tag, T expected) {
    return [tag, expected](const DeviceRecord &device) {
        const T *value = device.findAs<T>(tag);
        return value != nullptr && *value == expected;
    };
}

// Compares the whole text. An empty expected value, as in NAME=, matches a text that is present
// and empty, not a missing one.
Test hasText(ULONG tag, std::string expected) {
    return [tag, expected = std::move(expected)](const DeviceRecord &device) {
        const std::string *text = device.findAs<std::string>(tag);
        return text != nullptr && sameTextIgnoringCase(*text, expected);
    };
}

// The tag's declared type decides how the value is parsed. Each case either returns a test or
// throws.
Test tagTest(const std::string &name, NamedTagType tag, const std::string &value) {
    switch (tag.type) {
    case kxSysTypeBool:
        if (const std::optional<bool> expected = boolean(value))
            return hasValue(tag.tag, *expected);
        refuseValue(name, value, "true or false");
    case kxSysTypeLong:
        if (const std::optional<int32_t> expected = signedNumber(value))
            return hasValue(tag.tag, *expected);
        refuseValue(name, value, "a signed 32-bit number (decimal or 0x hex)");
    case kxSysTypeULong:
        if (const std::optional<uint32_t> expected = unsignedNumber(value))
            return hasValue(tag.tag, *expected);
        refuseValue(name, value, "an unsigned 32-bit number (decimal or 0x hex)");
    case kxSysTypeGuid:
        // Needs its own lambda because hasValue compares with ==, while identifiers go through
        // sameGuid.
        if (const std::optional<GUID> expected = guid(value))
            return [tag, id = *expected](const DeviceRecord &device) {
                const GUID *value = device.findAs<GUID>(tag.tag);
                return value != nullptr && sameGuid(*value, id);
            };
        refuseValue(name, value, "an identifier {01234567-89AB-CDEF-0123-456789ABCDEF}");
    case kxSysTypeString:
        return hasText(tag.tag, value);
    default:
        throw UsageError("--where " + name + ": values of type " + typeName(tag.type) + " cannot be compared");
    }
}

// A column matches its own text, and the forms a person would type for it: any spelling of an
// item name, a bus class by name or number, a vendor or product by name or number.
Test columnTest(const std::string &name, InventoryColumn column, const std::string &value) {
    // Built before the switch as Vendor and Product use it as one of three ways to match, and
    // Serial and Location as their only one.
    const Test sameText = [column, value](const DeviceRecord &device) {
        return sameTextIgnoringCase(columnText(device, column), value);
    };
    switch (column) {
    case InventoryColumn::Item:
        // The value is brought to its canonical form once, after which plain equality with the
        // record's item is enough.
        if (const std::optional<std::string> item = canonicalItemName(value))
            return [item = *item](const DeviceRecord &device) { return device.item == item; };
        refuseValue(name, value, "an item name (hexadecimal digits, such as 00001a2b)");
    case InventoryColumn::Bus: {
        // A name is tried first and a number only when no name fits. Both end as a class number
        // compared with the tag, so the column's text plays no part.
        std::optional<uint32_t> busClass = busClassNamed(lowerCase(value));
        if (!busClass)
            busClass = unsignedNumber(value);
        if (busClass)
            return hasValue(kTagBusClass, *busClass);
        refuseValue(name, value, "a bus (" + busClassNames() + ") or a bus class number");
    }
    case InventoryColumn::Vendor:
    case InventoryColumn::Product: {
        const bool vendor = column == InventoryColumn::Vendor;
        const Test sameName = hasText(vendor ? kTagVendorName : kTagProductName, value);
        const std::optional<uint32_t> number = unsignedNumber(value);
        // Stays an empty function when the value is no number, as with "Varnholt". For "0x1D7A" or
        // "7546" it compares the id with 7546.
        const Test sameNumber = number ? hasValue(vendor ? kTagVendorId : kTagProductId, *number) : Test();
        return [sameText, sameName, sameNumber](const DeviceRecord &device) {
            // The check of sameNumber itself comes first because calling an empty std::function
            // throws.
            return sameText(device) || sameName(device) || (sameNumber && sameNumber(device));
        };
    }
    // Named in place of a default, so that a compiler can warn when a new column has no case.
    case InventoryColumn::Serial:
    case InventoryColumn::Location:
        break;
    }
    return sameText;
}

// NAME~=PATTERN: a text tag by its text; a column by its text, and vendor and product by their
// name alone as well, so that vendor~=varn* finds "Varnholt (0x1D7A)".
Test patternTest(const std::string &name, const std::string &pattern) {
    const auto textMatches = [pattern](ULONG tag) {
        return [tag, pattern](const DeviceRecord &device) {
            const std::string *text = device.findAs<std::string>(tag);
            return text != nullptr && patternMatches(pattern, *text);
        };
    };
    if (const std::optional<NamedTagType> tag = tagNamed(name)) {
        // Only text tags take patterns; for others the message points to the NAME=VALUE form.
        if (tag->type != kxSysTypeString)
            throw UsageError("--where " + name + "~=: a pattern matches texts, and " + name + " is of type " +
                             typeName(tag->type) + " (use " + name + "=VALUE)");
        return textMatches(tag->tag);
    }
    const std::optional<InventoryColumn> column = columnNamed(name);
    // An empty test tells parseWhereCondition that the name is unknown, and the error is raised
    // there with the list of columns.
    if (!column)
        return nullptr;
    const Test columnMatches = [column = *column, pattern](const DeviceRecord &device) {
        return patternMatches(pattern, columnText(device, column));
    };
    if (*column != InventoryColumn::Vendor && *column != InventoryColumn::Product)
        return columnMatches;
    const Test nameMatches = textMatches(*column == InventoryColumn::Vendor ? kTagVendorName : kTagProductName);
    // The name alone matters for anchors: "holt$" matches the name "Varnholt" but not the column
    // text "Varnholt (0x1D7A)", which ends in a bracket.
    return [columnMatches, nameMatches](const DeviceRecord &device) {
        return nameMatches(device) || columnMatches(device);
    };
}

} // namespace

WhereCondition parseWhereCondition(const std::string &text) {
    // The first = separates, so "serial=A=B" has the value "A=B".
    const size_t equals = text.find('=');
    // For "vendor~=varn*", equals is 7 and the ~ stands at 6, so the name ends at 6. The test for
    // equals > 0 keeps the index from going below zero.
    const bool pattern = equals != std::string::npos && equals > 0 && text[equals - 1] == '~';
    const size_t nameEnd = pattern ? equals - 1 : equals;
    // Refuses a text without =, and an empty name in either form: "=x" and "~=x" both give nameEnd
    // 0.
    if (equals == std::string::npos || nameEnd == 0)
        throw UsageError("--where needs NAME=VALUE or NAME~=PATTERN, not '" + text + "'");
    const std::string name = text.substr(0, nameEnd);
    const std::string value = text.substr(equals + 1);
    if (pattern) {
        // An empty test falls through to the unknown-name error below.
        if (Test test = patternTest(name, value))
            return {text, std::move(test)};
    } else if (const std::optional<NamedTagType> tag = tagNamed(name)) {
        return {text, tagTest(name, *tag, value)};
    } else if (const std::optional<InventoryColumn> column = columnNamed(name)) {
        return {text, columnTest(name, *column, value)};
    }
    std::string columns;
    for (InventoryColumn column : kInventoryColumns)
        columns += std::string(columns.empty() ? "" : ", ") + std::string(columnName(column));
    throw UsageError("--where: unknown name '" + name + "' (a tag name such as kTagVendorId, or one of " + columns +
                     ")");
}

// With no conditions the result is true, so an unfiltered command keeps every device.
bool meetsAll(const std::vector<WhereCondition> &conditions, const DeviceRecord &device) {
    return std::all_of(conditions.begin(), conditions.end(),
                       [&device](const WhereCondition &condition) { return condition.holds(device); });
}

std::vector<DeviceRecord> devicesMeeting(const std::vector<WhereCondition> &conditions,
                                         std::vector<DeviceRecord> devices) {
    // remove_if moves the kept devices forward in their order and leaves the rest at the end for
    // erase to drop.
    devices.erase(std::remove_if(devices.begin(), devices.end(),
                                 [&conditions](const DeviceRecord &device) { return !meetsAll(conditions, device); }),
                  devices.end());
    return devices;
}

} // namespace kxsys
