/*
 * Copies a bag's contents into plain tagged values and writes such values into a bag again.
 * Reading enumerates the tags, picks a getter from the type number the bag reports, and then sorts
 * the entries into a fixed write order. Writing walks the entries as they stand and lets
 * std::visit choose the setter from the variant's alternative. The alternative stored on reading
 * therefore decides the setter on writing, so the type numbers, the variant in the header and the
 * Writer overloads have to change together.
 */
#include "support/BagContents.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "com/CZUComPtr.h"

namespace bench {
namespace {

// The order in which the device translation writes its tags; others go last.
constexpr ULONG kWriteOrder[] = {
    kTagVendorName, kTagProductName, kTagMakerProduct, kTagFixed101C,   kTagItemName,     kTagSerialNumber,
    kTagNodeGuid,   kTagNodeName,    kTagFixed102A,    kTagFixed1024,   kTagFixed1001,    kTagSimulated,
    kTagVendorId,   kTagProductId,   kTagBusClass,     kTagPciLocationA, kTagPciLocationB, kTagPciLocationC,
    kTagUsbLocation, kTagLocationNumber, kTagLocationText};

// A listed tag gets its index, 0 for kTagVendorName. An unlisted one gets the table's length, 21,
// because std::find then returns the end, and so sorts last.
size_t writeRank(ULONG tag) {
    return size_t(std::find(std::begin(kWriteOrder), std::end(kWriteOrder), tag) - std::begin(kWriteOrder));
}

// A null string gives an empty text, and copying stops at the first zero unit.
WideText textOf(BSTR text) {
    WideText out;
    for (const WCHAR *unit = text; unit != nullptr && *unit != 0; ++unit)
        out.push_back(*unit);
    return out;
}

template <class T, class Getter> T get(Getter getter) {
    T value{};
    if (getter(&value) != S_OK)
        std::abort(); // the tag was just enumerated with this type
    return value;
}

TaggedValue readValue(IkxSysPropertyBag &bag, IkxSysPropertyBag3 *precise, ULONG tag) {
    ULONG type = 0;
    bag.GetType(tag, &type);
    switch (type) {
    // The comparison turns BOOL, an integer type, into a real bool, so the variant holds that
    // alternative and Writer later calls SetBool.
    case 1: return {tag, get<BOOL>([&](BOOL *v) { return bag.GetBool(tag, v); }) != FALSE};
    case 2: return {tag, get<LONG>([&](LONG *v) { return bag.GetLong(tag, v); })};
    case 3: return {tag, get<ULONG>([&](ULONG *v) { return bag.GetULong(tag, v); })};
    case 4: return {tag, get<double>([&](double *v) { return bag.GetDouble(tag, v); })};
    case 5: return {tag, get<GUID>([&](GUID *v) { return bag.GetGUID(tag, v); })};
    case 6: {
        BSTR text = get<BSTR>([&](BSTR *v) { return bag.GetString(tag, v); });
        WideText copy = textOf(text);
        // The string is freed here, after textOf has made its own copy.
        SysFreeString(text);
        return {tag, copy};
    }
    default:
        // Any type other than 1 to 6 is read as a timestamp, which needs the IkxSysPropertyBag3
        // interface.
        if (precise == nullptr)
            std::abort();
        return {tag, get<kxSysAttrTimestampUTC>([&](kxSysAttrTimestampUTC *v) { return precise->GetTimestamp(tag, v); })};
    }
}

struct Writer {
    IkxSysPropertyBag4 &bag;
    ULONG tag;
    void operator()(bool v) const { bag.SetBool(tag, v ? TRUE : FALSE); }
    void operator()(LONG v) const { bag.SetLong(tag, v); }
    void operator()(ULONG v) const { bag.SetULong(tag, v); }
    void operator()(double v) const { bag.SetDouble(tag, v); }
    void operator()(const GUID &v) const { bag.SetGUID(tag, v); }
    void operator()(const WideText &v) const { bag.SetString(tag, v.c_str()); }
    void operator()(const kxSysAttrTimestampUTC &v) const { bag.SetTimestamp(tag, &v); }
};

} // namespace

BagContents readContents(IkxSysPropertyBag &bag) {
    zu::com::CZUComPtr<IkxSysPropertyBag3> precise;
    bag.QueryInterface(IID_IkxSysPropertyBag3, precise.putVoid());
    BagContents contents;
    zu::com::CZUComPtr<IkxSysEnumPropertyTag> tags;
    if (bag.EnumTags(tags.put()) != S_OK)
        return contents;
    ULONG tag = 0, fetched = 0;
    while (tags->Next(1, &tag, &fetched) == S_OK && fetched == 1)
        contents.push_back(readValue(bag, precise.get(), tag));
    // Stability keeps unlisted tags, which share one rank, in enumeration order.
    std::stable_sort(contents.begin(), contents.end(),
                     [](const TaggedValue &a, const TaggedValue &b) { return writeRank(a.tag) < writeRank(b.tag); });
    return contents;
}

void writeContents(IkxSysPropertyBag4 &bag, const BagContents &contents) {
    for (const TaggedValue &entry : contents)
        std::visit(Writer{bag, entry.tag}, entry.value);
}

} // namespace bench
