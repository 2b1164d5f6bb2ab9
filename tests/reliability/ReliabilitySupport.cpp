#include "ReliabilitySupport.h"

#include <cstdio>
#include <cstring>

namespace reliability {

std::u16string itemName(uint32_t identifier) {
    // Room for eight hex digits and the NUL: 0x1A2B gives "00001a2b". The digits are ASCII, so
    // widening them one by one to 16-bit units is exact.
    char text[9];
    std::snprintf(text, sizeof text, "%.8x", identifier);
    return std::u16string(text, text + 8);
}

std::string reportableDevice(uint32_t identifier) {
    return R"({"codes": {"bus": " pci", "parent_bus": "none"}, "values": {"id": )" + std::to_string(identifier) +
           R"(, "product": 28785, "serial": 171, "product_primary": 1}, "texts": {"node_name": "node", "product_name": "board", "vendor_name": "Varnholt"},
              "guid": "{01234567-89AB-CDEF-0123-456789ABCDEF}"})";
}

std::string hiddenDevice(uint32_t identifier) {
    return R"({"codes": {"bus": "ipv4"}, "values": {"id": )" + std::to_string(identifier) +
           R"(, "product_primary": 1}, "texts": {"vendor_name": "Varnholt"}})";
}

namespace {

// Builds type:status/value, so an unsigned long of 31 read with S_OK ends in ":0/31". The status
// is part of the text, so a read that begins to fail shows up as a difference between snapshots.
// Values start at zero to keep the text repeatable when a failed read writes nothing.
std::string describeValue(IkxSysPropertyBag *bag, ULONG tag) {
    ULONG type = 0;
    if (bag->GetType(tag, &type) != S_OK)
        return "unreadable type";
    std::string text = std::to_string(type) + ":";
    switch (type) {
    case kxSysTypeBool: {
        BOOL value = 0;
        return text + std::to_string(bag->GetBool(tag, &value)) + "/" + std::to_string(value);
    }
    case kxSysTypeLong: {
        LONG value = 0;
        return text + std::to_string(bag->GetLong(tag, &value)) + "/" + std::to_string(value);
    }
    case kxSysTypeULong: {
        ULONG value = 0;
        return text + std::to_string(bag->GetULong(tag, &value)) + "/" + std::to_string(value);
    }
    case kxSysTypeDouble: {
        double value = 0;
        return text + std::to_string(bag->GetDouble(tag, &value)) + "/" + std::to_string(value);
    }
    case kxSysTypeGuid: {
        GUID value{};
        const HRESULT status = bag->GetGUID(tag, &value);
        char digits[40];
        std::snprintf(digits, sizeof digits, "%08x-%04x-%04x", unsigned(value.Data1), unsigned(value.Data2),
                      unsigned(value.Data3));
        return text + std::to_string(status) + "/" + digits;
    }
    case kxSysTypeString: {
        BSTR value = nullptr;
        const HRESULT status = bag->GetString(tag, &value);
        const std::u16string content = wide(value);
        SysFreeString(value);
        return text + std::to_string(status) + "/" + std::string(content.begin(), content.end());
    }
    case kxSysTypeTimestamp: {
        kxSysAttrTimestampUTC value{};
        // Timestamps are read through a separate interface; a bag that refuses it still gets an
        // entry for the tag.
        CZUComPtr<IkxSysPropertyBag3> precise;
        if (bag->QueryInterface(IID_IkxSysPropertyBag3, precise.putVoid()) != S_OK)
            return text + "no timestamp reader";
        const HRESULT status = precise->GetTimestamp(tag, &value);
        return text + std::to_string(status) + "/" + std::to_string(value.seconds) + "." +
               std::to_string(value.fraction);
    }
    default:
        return text + "unknown";
    }
}

} // namespace

BagSnapshot snapshotOf(IkxSysPropertyBag *bag) {
    BagSnapshot snapshot;
    if (bag == nullptr)
        return snapshot;
    CZUComPtr<IkxSysEnumPropertyTag> tags;
    if (bag->EnumTags(tags.put()) == S_OK)
        for (ULONG tag : drainTags(tags.get()))
            snapshot.values[tag] = describeValue(bag, tag);
    // A bag without this interface, or one that cannot list its changes, keeps the values read
    // above and has an empty change set.
    CZUComPtr<IkxSysPropertyBag2> second;
    if (bag->QueryInterface(IID_IkxSysPropertyBag2, second.putVoid()) == S_OK &&
        second->EnumChangedTags(tags.put()) == S_OK)
        for (ULONG tag : drainTags(tags.get()))
            snapshot.changed.insert(tag);
    return snapshot;
}

// A failed enumeration gives the same empty set as an empty inventory, so callers cannot tell the
// two apart here.
std::set<std::u16string> listedNames(IkxSysExpert *expert) {
    CZUComPtr<IkxSysEnumStringList> names;
    std::set<std::u16string> listed;
    if (expert->EnumItemNames(names.put()) == S_OK)
        for (const std::u16string &name : drainNames(names.get()))
            listed.insert(name);
    return listed;
}

std::vector<std::u16string> drainNames(IkxSysEnumStringList *names) {
    std::vector<std::u16string> all;
    for (;;) {
        BSTR name = nullptr;
        ULONG fetched = 0;
        const HRESULT status = names->Next(1, &name, &fetched);
        if (status == S_OK && fetched == 1)
            all.push_back(wide(name));
        // Freed before the status is looked at, so the last round releases its string too;
        // SysFreeString accepts null.
        SysFreeString(name);
        if (status != S_OK)
            return all;
    }
}

std::vector<ULONG> drainTags(IkxSysEnumPropertyTag *tags) {
    std::vector<ULONG> all;
    ULONG tag = 0;
    ULONG fetched = 0;
    while (tags->Next(1, &tag, &fetched) == S_OK && fetched == 1)
        all.push_back(tag);
    return all;
}

HRESULT CountingCollector::GetCount(ULONG *count) {
    if (count == nullptr)
        return E_POINTER;
    *count = received_;
    return S_OK;
}

HRESULT CountingCollector::GetItem(ULONG, IkxSysPropertyBag **bag) {
    if (bag != nullptr)
        *bag = nullptr;
    return E_NOTIMPL;
}

// Counts the call before looking at the bag, so a null bag or one without a readable name raises
// received_ but adds nothing to names_.
HRESULT CountingCollector::AddItem(IkxSysPropertyBag *bag) {
    ++received_;
    BSTR name = nullptr;
    if (bag != nullptr && bag->GetString(kTagItemName, &name) == S_OK)
        names_.push_back(wide(name));
    SysFreeString(name);
    return S_OK;
}

HRESULT CountingCollector::QueryInterface(REFIID, void **out) {
    if (out != nullptr)
        *out = nullptr;
    return E_NOINTERFACE;
}

// Returns a copy made under the lock, so the caller can walk it while further notifications
// arrive.
std::vector<Change> RecordingSink::changes() {
    std::lock_guard<std::mutex> guard(mutex_);
    return changes_;
}

HRESULT RecordingSink::OnDeviceChange(IkxSysExpert *, ULONG kind, IkxSysEnumStringList *names) {
    // This placeholder stays unless exactly one name can be read, so a null, empty or longer list
    // is recorded as such.
    std::u16string name = u"<not one name>";
    BSTR first = nullptr;
    ULONG fetched = 0;
    const HRESULT status = names != nullptr ? names->Next(1, &first, &fetched) : E_POINTER;
    if (status == E_OUTOFMEMORY)
        name = kUnreadableName; // the sink's own copy failed, under an injected failure
    else if (status == S_OK && fetched == 1 && drainNames(names).empty())
        name = wide(first);
    SysFreeString(first);
    // Locked only for the append; the enumerator is read before, outside the lock.
    std::lock_guard<std::mutex> guard(mutex_);
    changes_.push_back(Change{kind, name});
    return S_OK;
}

HRESULT RecordingSink::QueryInterface(REFIID, void **out) {
    if (out != nullptr)
        *out = nullptr;
    return E_NOINTERFACE;
}

} // namespace reliability
