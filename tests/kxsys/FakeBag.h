// A property bag of the tests' own, holding PropertyValues, for reading and printing kxsys output
// without the module. Getters follow the bag contract: absent tag, wrong type, or a refusal the
// test asks for.
#pragma once

#include "com/HostObject.h"
#include "report/DeviceRecord.h"
#include "text/Utf8.h"

#include <map>
#include <set>
#include <vector>

namespace kxsys::testing {

class FakeTagEnum final : public HostObject<IkxSysEnumPropertyTag> {
public:
    // Takes the list by value, so tags added to the bag later do not show up in a walk already
    // begun.
    explicit FakeTagEnum(std::vector<ULONG> tags) : tags_(std::move(tags)) {}
    // Hands out up to count tags from the current position and moves past them. Over three tags,
    // Next(2) gives two with S_OK, then one with S_FALSE, so a caller must use the fetched count
    // even when the result is not S_OK.
    HRESULT STDMETHODCALLTYPE Next(ULONG count, ULONG *tags, ULONG *fetched) override {
        ULONG n = 0;
        while (n < count && next_ < tags_.size())
            tags[n++] = tags_[next_++];
        // A null fetched is accepted for any count; the shortfall then shows only as S_FALSE.
        if (fetched != nullptr)
            *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reset() override { next_ = 0; return S_OK; }
    HRESULT STDMETHODCALLTYPE Clone(IkxSysEnumPropertyTag **) override { return E_NOTIMPL; }

private:
    std::vector<ULONG> tags_;
    size_t next_ = 0;
};

// Tests fill the bag through set or the public members. The interface's own setters answer
// E_NOTIMPL, so code that is handed the bag can read it but not change it.
class FakeBag final : public HostObject<IkxSysPropertyBag4> {
public:
    // Ordered by tag, so EnumTags lists tags in ascending order, however they were set.
    std::map<ULONG, Property> values;
    // The tag must also be in values: read looks there first, and an absent tag answers
    // KXSYS_E_NO_TAG even when listed here. HasTag and GetType do not consult this set.
    std::set<ULONG> refused; // tags whose getter fails with E_FAIL
    // When false, QueryInterface denies bag 3 alone and still grants bag 4, so a caller cannot
    // conclude one from the other.
    bool answersBag3 = true;

    // Replaces an earlier entry for the same tag. Type and value are not checked against each
    // other: GetType reports the type given here, while the getters go by what the value really
    // holds.
    void set(ULONG tag, ULONG type, PropertyValue value) { values[tag] = Property{tag, type, std::move(value)}; }

    // Release returns the count left after undoing the AddRef, which is the count before the call.
    ULONG references() {
        AddRef();
        return Release();
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override {
        if (out == nullptr)
            return E_POINTER;
        *out = nullptr;
        // One pointer is returned for every id in this list, which is right only while the bag
        // interfaces extend one another in a single line.
        const bool chain = IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IkxSysPropertyBag) ||
                           IsEqualIID(iid, IID_IkxSysPropertyBag2) || IsEqualIID(iid, IID_IkxSysPropertyBag4) ||
                           (answersBag3 && IsEqualIID(iid, IID_IkxSysPropertyBag3));
        if (!chain)
            return E_NOINTERFACE;
        *out = static_cast<IkxSysPropertyBag4 *>(this);
        AddRef();
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE EnumTags(IkxSysEnumPropertyTag **out) override {
        *out = nullptr;
        // S_FALSE counts as success, so a caller must also look at the pointer, which stays null
        // for an empty bag.
        if (values.empty())
            return S_FALSE;
        std::vector<ULONG> tags;
        for (const auto &entry : values)
            tags.push_back(entry.first);
        *out = new FakeTagEnum(tags);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE HasTag(ULONG tag) override { return values.count(tag) ? S_OK : S_FALSE; }
    HRESULT STDMETHODCALLTYPE GetType(ULONG tag, ULONG *type) override {
        auto found = values.find(tag);
        if (found == values.end())
            return KXSYS_E_NO_TAG;
        *type = found->second.type;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Remove(ULONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Clear() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetBool(ULONG, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetLong(ULONG, LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetULong(ULONG, ULONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetDouble(ULONG, double) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetGUID(ULONG, GUID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetString(ULONG, LPCOLESTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetDateTime(ULONG, const DateTimeFields *) override { return E_NOTIMPL; }
    // Goes through a C++ bool because BOOL is an integer type and would not match the held
    // alternative. The result stays FALSE on failure.
    HRESULT STDMETHODCALLTYPE GetBool(ULONG tag, BOOL *value) override {
        *value = FALSE;
        bool v = false;
        HRESULT status = read(tag, v);
        if (SUCCEEDED(status))
            *value = v ? TRUE : FALSE;
        return status;
    }
    HRESULT STDMETHODCALLTYPE GetLong(ULONG tag, LONG *value) override { return readAs<int32_t>(tag, value); }
    HRESULT STDMETHODCALLTYPE GetULong(ULONG tag, ULONG *value) override { return readAs<uint32_t>(tag, value); }
    // Unlike GetBool and GetString, this leaves the caller's value untouched on failure.
    HRESULT STDMETHODCALLTYPE GetDouble(ULONG tag, double *value) override { return read(tag, *value); }
    HRESULT STDMETHODCALLTYPE GetGUID(ULONG tag, GUID *value) override { return read(tag, *value); }
    // Converts the held UTF-8 into a new BSTR that the caller must free. The length is passed
    // along, so an embedded NUL does not cut the text short.
    HRESULT STDMETHODCALLTYPE GetString(ULONG tag, BSTR *value) override {
        *value = nullptr;
        std::string text;
        HRESULT status = read(tag, text);
        if (SUCCEEDED(status)) {
            WideString wide = toWide(text);
            *value = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
        }
        return status;
    }
    HRESULT STDMETHODCALLTYPE GetDateTime(ULONG, DateTimeFields *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Clone(IkxSysPropertyBag **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ClearChanges() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumChangedTags(IkxSysEnumPropertyTag **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTimestamp(ULONG tag, kxSysAttrTimestampUTC *value) override {
        return read(tag, *value);
    }
    HRESULT STDMETHODCALLTYPE SetTimestamp(ULONG, const kxSysAttrTimestampUTC *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Lock() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unlock() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ClearChanged(ULONG, BOOL *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE MarkChanged(ULONG) override { return E_NOTIMPL; }

private:
    // The checks run in a fixed order: absent, refused, wrong type. The type must match exactly,
    // so a held uint32_t read as int32_t gives KXSYS_E_WRONG_TYPE even for a small number. The
    // output is written only on success.
    template <class T> HRESULT read(ULONG tag, T &out) {
        auto found = values.find(tag);
        if (found == values.end())
            return KXSYS_E_NO_TAG;
        if (refused.count(tag))
            return E_FAIL;
        const T *held = std::get_if<T>(&found->second.value);
        if (held == nullptr)
            return KXSYS_E_WRONG_TYPE;
        out = *held;
        return S_OK;
    }
    // Reads the type the value holds and casts afterwards, because LONG and ULONG need not be the
    // same C++ types as int32_t and uint32_t, and std::get_if converts nothing.
    template <class Held, class Out> HRESULT readAs(ULONG tag, Out *out) {
        Held held{};
        HRESULT status = read(tag, held);
        if (SUCCEEDED(status))
            *out = static_cast<Out>(held);
        return status;
    }
};

} // namespace kxsys::testing
