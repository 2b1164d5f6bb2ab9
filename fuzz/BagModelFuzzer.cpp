// Sequences of bag operations checked against a plain model: a map from tag to (type, payload),
// a set of changed tags and the hold count.
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "com/CZUComPtr.h"
#include "propertybag/CkxDynamicPropertyBag.h"

namespace {

using zu::com::CZUComPtr;

// One value as the bag should hold it. The type codes are those used by checkValue: 1 bool, 2
// long, 3 unsigned long, 4 double, 5 GUID, 6 string, 7 timestamp. A GUID is reduced to its Data1
// in bits, since its other parts are fixed. The constructor is not explicit so that callers can
// write {3, v}.
struct ModelValue {
    ModelValue(ULONG type_ = 0, uint64_t bits_ = 0) : type(type_), bits(bits_) {}
    ULONG type;
    uint64_t bits;        // bool, long, unsigned long, double, and the timestamp's fraction
    int64_t seconds = 0;  // timestamp
    std::u16string text;  // string
    bool nullText = false;
};

// Both containers are sorted by tag, so comparing against them also demands that the bag lists its
// tags in ascending order. The changed tags are a subset of the stored ones: removing a value
// drops its mark too, and a mark is set only on a tag that is present.
struct Model {
    std::map<ULONG, ModelValue> values;
    std::set<ULONG> changed;
    int holds = 0;
};

[[noreturn]] void fault(const char *what) {
    __builtin_printf("bag model mismatch: %s\n", what);
    __builtin_trap();
}
// Callers often put the bag call and the model update into one condition. Both run whichever
// operand is evaluated first, and neither depends on the other, so the two sides stay in step.
void require(bool condition, const char *what) {
    if (!condition)
        fault(what);
}

std::u16string wide(const WCHAR *text) {
    std::u16string out;
    for (; text != nullptr && *text != 0; ++text)
        out.push_back(char16_t(*text));
    return out;
}

// Asks for one tag at a time and stops at the first status other than S_OK. An enumerator that
// fails midway therefore shows up as a list that is too short.
std::vector<ULONG> drain(IkxSysEnumPropertyTag *tags) {
    std::vector<ULONG> out;
    ULONG tag = 0;
    while (tags->Next(1, &tag, nullptr) == S_OK)
        out.push_back(tag);
    return out;
}

std::vector<ULONG> keysOf(const std::map<ULONG, ModelValue> &values) {
    std::vector<ULONG> out;
    for (const auto &entry : values)
        out.push_back(entry.first);
    return out;
}

// A setter of this type on the model: wrong type refused, else stored and marked.
HRESULT modelSet(Model &model, ULONG tag, const ModelValue &value) {
    const auto found = model.values.find(tag);
    if (found != model.values.end() && found->second.type != value.type)
        return KXSYS_E_WRONG_TYPE;
    model.values[tag] = value;
    model.changed.insert(tag);
    return S_OK;
}

void checkValue(IkxSysPropertyBag4 *bag, const Model &model, ULONG tag, ULONG askedType) {
    const auto found = model.values.find(tag);
    // A missing tag is tested before the type, so asking for an absent tag must answer
    // KXSYS_E_NO_TAG whatever type is asked for.
    const HRESULT expected = found == model.values.end() ? KXSYS_E_NO_TAG
                             : found->second.type != askedType ? KXSYS_E_WRONG_TYPE
                                                               : S_OK;
    HRESULT got = E_UNEXPECTED;
    switch (askedType) {
    case 1: {
        // 7 is neither of the values a stored bool can have, so a getter that leaves the output
        // untouched is told apart from one that clears it.
        BOOL v = 7;
        got = bag->GetBool(tag, &v);
        require(got != S_OK || uint64_t(v) == found->second.bits, "bool value");
        require(got == S_OK || v == 0, "GetBool clears on failure");
        break;
    }
    case 2: {
        LONG v = 0;
        got = bag->GetLong(tag, &v);
        // Compared as 32-bit patterns, because the model keeps a negative number without its sign:
        // -1 is stored as 0xFFFFFFFF.
        require(got != S_OK || uint32_t(v) == uint32_t(found->second.bits), "long value");
        break;
    }
    case 3: {
        ULONG v = 0;
        got = bag->GetULong(tag, &v);
        require(got != S_OK || v == uint32_t(found->second.bits), "unsigned value");
        break;
    }
    case 4: {
        double v = 0;
        got = bag->GetDouble(tag, &v);
        uint64_t bits = 0;
        // The bits are compared rather than the numbers: a NaN is unequal to itself, and 0.0
        // equals -0.0, so == would both report false faults and miss real ones.
        std::memcpy(&bits, &v, sizeof bits);
        require(got != S_OK || bits == found->second.bits, "double value");
        break;
    }
    case 5: {
        GUID v{};
        got = bag->GetGUID(tag, &v);
        // SetGUID in runOperation puts 0x5A into the last byte, so this checks both ends of the
        // structure and not just the part that varies.
        require(got != S_OK || (v.Data1 == uint32_t(found->second.bits) && v.Data4[7] == 0x5A), "GUID value");
        break;
    }
    case 6: {
        // Starts as a non-null pointer that is no string, so that a failing GetString has to write
        // null itself to pass.
        BSTR v = reinterpret_cast<BSTR>(bag);
        got = bag->GetString(tag, &v);
        require(got == S_OK || v == nullptr, "GetString clears on failure");
        // A string stored as null must come back as null, not as an empty string; wide() would
        // make the two look alike.
        if (got == S_OK)
            require(found->second.nullText ? v == nullptr : wide(v) == found->second.text, "string value");
        SysFreeString(got == S_OK ? v : nullptr);
        break;
    }
    default: {
        kxSysAttrTimestampUTC v{};
        got = bag->GetTimestamp(tag, &v);
        require(got != S_OK || (v.fraction == found->second.bits && v.seconds == found->second.seconds),
                "timestamp value");
        break;
    }
    }
    require(got == expected, "getter status");
}

void checkWhole(IkxSysPropertyBag4 *bag, const Model &model) {
    CZUComPtr<IkxSysEnumPropertyTag> tags;
    const HRESULT listed = bag->EnumTags(tags.put());
    require(listed == (model.values.empty() ? S_FALSE : S_OK), "EnumTags status");
    // A null enumerator is accepted only where the model is empty. If the bag hands one out
    // anyway, it has to list exactly the model's tags, which for an empty model means none.
    require(!tags ? model.values.empty() : drain(tags.get()) == keysOf(model.values), "tags");
    const HRESULT changedListed = bag->EnumChangedTags(tags.put());
    require(changedListed == (model.changed.empty() ? S_FALSE : S_OK), "EnumChangedTags status");
    const std::vector<ULONG> changed(model.changed.begin(), model.changed.end());
    require(!tags ? model.changed.empty() : drain(tags.get()) == changed, "changed tags");
}

// Draws one operation and one tag, applies it to the bag and the model, and compares the answers.
// Operations 19 to 21 fall to the default and compare the whole content. With just 12 tags,
// sequences keep hitting the same ones, which is what brings out type conflicts, overwrites and
// removals.
void runOperation(IkxSysPropertyBag4 *bag, Model &model, fuzz::FuzzInput &in) {
    const uint8_t op = in.byte() % 22;
    const ULONG tag = in.byte() % 12;
    switch (op) {
    case 0: {
        const BOOL v = BOOL(in.byte() % 3);
        // The input can be 0, 1 or 2, and the model stores 2 as 1: the bag is expected to turn any
        // non-zero BOOL into 1, which GetBool later confirms.
        require(bag->SetBool(tag, v) == modelSet(model, tag, {1, v != 0 ? 1u : 0u}), "SetBool");
        break;
    }
    case 1: {
        const LONG v = LONG(in.u32());
        require(bag->SetLong(tag, v) == modelSet(model, tag, {2, uint32_t(v)}), "SetLong");
        break;
    }
    case 2: {
        const ULONG v = in.u32();
        require(bag->SetULong(tag, v) == modelSet(model, tag, {3, v}), "SetULong");
        break;
    }
    case 3: {
        const uint64_t bits = uint64_t(in.u32()) << 32 | in.u32();
        double v = 0;
        std::memcpy(&v, &bits, sizeof v);
        require(bag->SetDouble(tag, v) == modelSet(model, tag, {4, bits}), "SetDouble");
        break;
    }
    case 4: {
        GUID v{in.u32(), 1, 2, {0, 0, 0, 0, 0, 0, 0, 0x5A}};
        require(bag->SetGUID(tag, v) == modelSet(model, tag, {5, v.Data1}), "SetGUID");
        break;
    }
    case 5: {
        ModelValue value{6, 0};
        value.nullText = in.byte() % 5 == 0;
        if (!value.nullText) {
            value.text = in.text(40);
            // The bag receives a zero-terminated pointer and cannot see past the first zero, so
            // the model's copy is cut there too: the units a, 0, b are expected back as "a".
            value.text = value.text.substr(0, value.text.find(u'\0'));
        }
        require(bag->SetString(tag, value.nullText ? nullptr : value.text.c_str()) == modelSet(model, tag, value),
                "SetString");
        break;
    }
    case 6: {
        // The subtraction moves the unsigned 32-bit number to both sides of zero: 0 becomes
        // -2147483648 and 0x80000000 becomes 0.
        const kxSysAttrTimestampUTC v{uint64_t(in.u32()) << 32 | in.u32(), int64_t(in.u32()) - 0x80000000ll};
        ModelValue value{7, v.fraction};
        value.seconds = v.seconds;
        require(bag->SetTimestamp(tag, &v) == modelSet(model, tag, value), "SetTimestamp");
        break;
    }
    case 7:
    case 8:
        checkValue(bag, model, tag, 1 + in.byte() % 7);
        break;
    case 9: {
        ULONG type = 99;
        const HRESULT got = bag->GetType(tag, &type);
        const auto found = model.values.find(tag);
        require(found == model.values.end() ? got == KXSYS_E_NO_TAG : got == S_OK && type == found->second.type,
                "GetType");
        require(bag->HasTag(tag) == (found == model.values.end() ? S_FALSE : S_OK), "HasTag");
        break;
    }
    case 10: {
        // The presence is taken from the erase itself, so it tells whether the tag existed before
        // the operation.
        const bool present = model.values.erase(tag) == 1;
        model.changed.erase(tag);
        require(bag->Remove(tag) == (present ? S_OK : KXSYS_E_NO_TAG), "Remove");
        break;
    }
    case 11:
        if (in.byte() % 4 == 0) { // rarer: it undoes most of what came before
            model.values.clear();
            model.changed.clear();
            require(bag->Clear() == S_OK, "Clear");
        }
        break;
    case 12: {
        // Read before the set is emptied; afterwards the expected status could no longer be told.
        const bool had = !model.changed.empty();
        model.changed.clear();
        require(bag->ClearChanges() == (had ? S_OK : S_FALSE), "ClearChanges");
        break;
    }
    case 13: {
        const bool present = model.values.count(tag) == 1;
        if (present)
            model.changed.insert(tag);
        require(bag->MarkChanged(tag) == (present ? S_OK : KXSYS_E_NO_TAG), "MarkChanged");
        break;
    }
    case 14: {
        const bool present = model.values.count(tag) == 1;
        // Tells three cases apart: an absent tag, a present tag without a mark (S_FALSE) and a
        // mark really removed (S_OK).
        const bool wasChanged = present && model.changed.erase(tag) == 1;
        BOOL others = 7;
        const HRESULT got = bag->ClearChanged(tag, in.byte() % 2 ? &others : nullptr);
        require(got == (!present ? KXSYS_E_NO_TAG : wasChanged ? S_OK : S_FALSE), "ClearChanged");
        // The set no longer holds this tag, so it gives the answer for the others: with 3 and 5
        // marked, clearing 3 must report 1, and clearing 5 next must report 0. The preset 7
        // remains when no pointer was passed.
        require(others == 7 || others == (model.changed.empty() ? 0 : 1), "ClearChanged others");
        break;
    }
    case 15: {
        CZUComPtr<IkxSysPropertyBag> clone;
        require(bag->Clone(clone.put()) == S_OK, "Clone");
        CZUComPtr<IkxSysPropertyBag4> cloned;
        // Clone answers with the base interface, while the checks need the fourth one.
        require(clone->QueryInterface(IID_IkxSysPropertyBag4, cloned.putVoid()) == S_OK, "clone interface");
        Model copy = model;
        // A clone is expected to carry the values without their changed marks, so its
        // EnumChangedTags must answer S_FALSE.
        copy.changed.clear();
        copy.holds = 0;
        checkWhole(cloned.get(), copy);
        for (const auto &entry : copy.values)
            checkValue(cloned.get(), copy, entry.first, entry.second.type);
        break;
    }
    case 16:
        // The nesting is capped at 8; at the cap the operation does nothing.
        if (model.holds < 8) {
            require(bag->Lock() == S_OK, "Lock");
            ++model.holds;
        }
        break;
    case 17:
        require(bag->Unlock() == (model.holds > 0 ? S_OK : E_FAIL), "Unlock");
        model.holds -= model.holds > 0 ? 1 : 0;
        break;
    case 18: {
        // An enumerator made now does not see later changes.
        CZUComPtr<IkxSysEnumPropertyTag> tags;
        if (bag->EnumTags(tags.put()) == S_OK) {
            const std::vector<ULONG> before = keysOf(model.values);
            // Tag 100 lies outside the 0 to 11 that the input can choose, so it has no other type
            // and this set must succeed. On its first use it adds a tag, which an enumerator
            // reading the live bag would list.
            require(bag->SetULong(100, 1) == modelSet(model, 100, {3, 1}), "SetULong after EnumTags");
            require(drain(tags.get()) == before, "snapshot");
        }
        break;
    }
    default:
        checkWhole(bag, model);
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::FuzzInput in(data, size);
    CZUComPtr<IkxSysPropertyBag4> bag = CZUComPtr<IkxSysPropertyBag4>::attach(zu::propertybag::createBag());
    Model model;
    // The step limit bounds the time for long inputs. A step begun on the last byte still
    // completes, with zeros for the rest of its choices.
    for (int step = 0; step < 200 && !in.empty(); ++step)
        runOperation(bag.get(), model, in);
    checkWhole(bag.get(), model);
    // Each hold still counted by the model must be released with S_OK, which shows that the bag
    // did not lose one on the way.
    for (; model.holds > 0; --model.holds)
        require(bag->Unlock() == S_OK, "final Unlock");
    return 0;
}
