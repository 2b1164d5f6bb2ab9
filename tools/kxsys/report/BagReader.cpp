/*
 * Copies a property bag into a DeviceRecord: the tags are collected first, then each tag's type is
 * asked for and selects the getter. A getter that fails leaves an empty value beside the tag and
 * type. An enumeration that breaks off yields the tags gathered so far, without an error.
 */
#include "report/BagReader.h"

#include "com/BStr.h"
#include "com/ComPtr.h"

namespace kxsys {
namespace {

std::vector<ULONG> allTags(IkxSysPropertyBag *bag) {
    std::vector<ULONG> tags;
    ComPtr<IkxSysEnumPropertyTag> tagEnum;
    if (bag->EnumTags(tagEnum.put()) != S_OK || !tagEnum)
        return tags;
    ULONG chunk[16];
    for (;;) {
        ULONG fetched = 0;
        HRESULT status = tagEnum->Next(16, chunk, &fetched);
        // The insert below trusts fetched as a length, so a count beyond the 16 entries of chunk
        // must be refused first.
        if (FAILED(status) || fetched > 16)
            break;
        tags.insert(tags.end(), chunk, chunk + fetched);
        // Checked after the insert because the last chunk can be partly filled and come with
        // S_FALSE: 20 tags arrive as 16 with S_OK, then 4 with S_FALSE. The zero check ends the
        // loop if S_OK comes without any tags.
        if (status != S_OK || fetched == 0)
            break;
    }
    return tags;
}

// Raw is the getter's out type, Stored the record's (LONG and ULONG are `long` on Windows).
template <class Raw, class Stored = Raw, class Getter> PropertyValue readWith(Getter get) {
    Raw raw{};
    if (FAILED(get(raw)))
        return std::monostate{};
    // Naming the alternative stores exactly that type, which findAs later has to match, instead of
    // leaving the choice to the variant's conversions.
    return PropertyValue(std::in_place_type<Stored>, static_cast<Stored>(raw));
}

PropertyValue readString(IkxSysPropertyBag *bag, ULONG tag) {
    BStr text;
    if (FAILED(bag->GetString(tag, text.put())))
        return std::monostate{};
    return PropertyValue(std::in_place_type<std::string>, text.utf8());
}

PropertyValue readTimestamp(IkxSysPropertyBag *bag, ULONG tag) {
    // GetTimestamp belongs to the newer interface, so a bag that does not offer it gives an
    // unreadable value.
    ComPtr<IkxSysPropertyBag3> bag3 = ComPtr<IkxSysPropertyBag>(bag).as<IkxSysPropertyBag3>();
    if (!bag3)
        return std::monostate{};
    return readWith<kxSysAttrTimestampUTC>([&](kxSysAttrTimestampUTC &v) { return bag3->GetTimestamp(tag, &v); });
}

PropertyValue readValue(IkxSysPropertyBag *bag, ULONG tag, ULONG type) {
    switch (type) {
    case kxSysTypeBool: {
        BOOL flag = FALSE;
        if (FAILED(bag->GetBool(tag, &flag)))
            return std::monostate{};
        // Any nonzero BOOL counts as true, hence the comparison with FALSE.
        return PropertyValue(std::in_place_type<bool>, flag != FALSE);
    }
    case kxSysTypeLong:
        return readWith<LONG, int32_t>([&](LONG &v) { return bag->GetLong(tag, &v); });
    case kxSysTypeULong:
        return readWith<ULONG, uint32_t>([&](ULONG &v) { return bag->GetULong(tag, &v); });
    case kxSysTypeDouble:
        return readWith<double>([&](double &v) { return bag->GetDouble(tag, &v); });
    case kxSysTypeGuid:
        return readWith<GUID>([&](GUID &v) { return bag->GetGUID(tag, &v); });
    case kxSysTypeString:
        return readString(bag, tag);
    case kxSysTypeTimestamp:
        return readTimestamp(bag, tag);
    default:
        return std::monostate{};
    }
}

} // namespace

DeviceRecord readBag(IkxSysPropertyBag *bag, const std::string &fallbackItem) {
    DeviceRecord record;
    record.item = fallbackItem;
    for (ULONG tag : allTags(bag)) {
        Property property;
        property.tag = tag;
        if (FAILED(bag->GetType(tag, &property.type)))
            continue; // the tag left the bag since the enumeration began
        property.value = readValue(bag, tag, property.type);
        // Only a value read as a string replaces the fallback, but an empty string does so too.
        if (tag == kTagItemName)
            if (const auto *name = std::get_if<std::string>(&property.value))
                record.item = *name;
        record.properties.push_back(std::move(property));
    }
    return record;
}

} // namespace kxsys
