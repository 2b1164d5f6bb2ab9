// A bag as a host might write one, against the public interfaces only: the foreign source of
// CopyFrom. Each knob makes it misbehave in one way.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <winapi.h>

#include "kxsys/kxSysInterfaces.h"

namespace bagtest {

class ForeignBag final : public IkxSysPropertyBag3 {
public:
    struct Entry {
        ULONG type = 0;
        LONG number = 0; // bool, long and unsigned long
        double real = 0;
        GUID guid{};
        std::u16string text;
        bool nullText = false;
        kxSysAttrTimestampUTC stamp{};
        DateTimeFields fields{-1, -1, -1, -1, -1, -1};
    };

    static ForeignBag *create() { return new ForeignBag(); } // one reference

    // Knobs.
    bool answersPrecise = true;          // answers IkxSysPropertyBag3 (and 2)
    bool nullTagEnumerator = false;      // EnumTags says S_OK but gives no enumerator
    int nextFailsAfter = -1;             // EnumTags' enumerator fails its Next after this many tags
    std::map<ULONG, HRESULT> getterFails; // the typed getter of that tag answers this status
    std::map<ULONG, ULONG> reportedType; // GetType answers this code instead
    std::vector<ULONG> changed;          // what EnumChangedTags lists

    std::map<ULONG, Entry> entries;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE EnumTags(IkxSysEnumPropertyTag **out) override;
    HRESULT STDMETHODCALLTYPE HasTag(ULONG tag) override { return entries.count(tag) ? S_OK : S_FALSE; }
    HRESULT STDMETHODCALLTYPE GetType(ULONG tag, ULONG *type) override;
    HRESULT STDMETHODCALLTYPE Remove(ULONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Clear() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetBool(ULONG, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetLong(ULONG, LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetULong(ULONG, ULONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetDouble(ULONG, double) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetGUID(ULONG, GUID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetString(ULONG, LPCOLESTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetDateTime(ULONG, const DateTimeFields *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetBool(ULONG tag, BOOL *value) override;
    HRESULT STDMETHODCALLTYPE GetLong(ULONG tag, LONG *value) override;
    HRESULT STDMETHODCALLTYPE GetULong(ULONG tag, ULONG *value) override;
    HRESULT STDMETHODCALLTYPE GetDouble(ULONG tag, double *value) override;
    HRESULT STDMETHODCALLTYPE GetGUID(ULONG tag, GUID *value) override;
    HRESULT STDMETHODCALLTYPE GetString(ULONG tag, BSTR *value) override;
    HRESULT STDMETHODCALLTYPE GetDateTime(ULONG tag, DateTimeFields *value) override;
    HRESULT STDMETHODCALLTYPE Clone(IkxSysPropertyBag **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ClearChanges() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumChangedTags(IkxSysEnumPropertyTag **out) override;
    HRESULT STDMETHODCALLTYPE GetTimestamp(ULONG tag, kxSysAttrTimestampUTC *value) override;
    HRESULT STDMETHODCALLTYPE SetTimestamp(ULONG, const kxSysAttrTimestampUTC *) override { return E_NOTIMPL; }

    ULONG references() const { return count_; }

private:
    ForeignBag() = default;
    ~ForeignBag() = default;
    // The entry of tag if it holds a value of type; else the status a getter answers.
    HRESULT find(ULONG tag, ULONG type, const Entry *&entry) const;

    ULONG count_ = 1;
};

// The host's own tag enumerator: hands out a fixed list, optionally failing part way.
IkxSysEnumPropertyTag *makeForeignTagEnumerator(std::vector<ULONG> tags, int failsAfter);

} // namespace bagtest
