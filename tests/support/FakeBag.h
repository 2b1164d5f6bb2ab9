// The tests' one fake property bag, written against the public interfaces only: a bag as a host
// might write one. It serves wherever a test needs a bag that is not the module's: the foreign
// source of CopyFrom, the bags kxsys reads and prints, the bag the translation fills (its setters
// keep what they are given, by the setter's type). Each knob makes it misbehave in one way. Made
// by create() it is released as a component object; on a test's stack it is only lent out.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <winapi.h>

#include "kxsys/kxSysInterfaces.h"

namespace testbags {

// A fixed list of tags, optionally failing part way.
class FakeTagEnumerator final : public IkxSysEnumPropertyTag {
public:
    FakeTagEnumerator(std::vector<ULONG> tags, int failsAfter) : tags_(std::move(tags)), failsAfter_(failsAfter) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override {
        if (out == nullptr)
            return E_POINTER;
        *out = nullptr;
        if (!IsEqualGUID(iid, IID_IUnknown) && !IsEqualGUID(iid, IID_IkxSysEnumPropertyTag))
            return E_NOINTERFACE;
        *out = this;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --count_;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE Next(ULONG count, ULONG *tags, ULONG *fetched) override {
        ULONG handed = 0;
        for (; handed < count && position_ < tags_.size(); ++handed) {
            if (failsAfter_ >= 0 && position_ == size_t(failsAfter_))
                return E_FAIL;
            tags[handed] = tags_[position_++];
        }
        if (fetched != nullptr)
            *fetched = handed;
        return handed == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reset() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Clone(IkxSysEnumPropertyTag **) override { return E_NOTIMPL; }

private:
    std::vector<ULONG> tags_;
    size_t position_ = 0;
    int failsAfter_;
    ULONG count_ = 1;
};

class FakeBag final : public IkxSysPropertyBag3 {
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

    static FakeBag *create() { return new FakeBag(); } // one reference
    FakeBag() = default;
    ~FakeBag() = default;

    // Knobs.
    bool answersPrecise = true;           // answers IkxSysPropertyBag3 (and 2): GetTimestamp
    bool nullTagEnumerator = false;       // EnumTags says S_OK but gives no enumerator
    int nextFailsAfter = -1;              // EnumTags' enumerator fails its Next after this many tags
    std::map<ULONG, HRESULT> getterFails; // the typed getter of that tag answers this status
    std::map<ULONG, ULONG> reportedType;  // GetType answers this code instead
    std::vector<ULONG> changed;           // what EnumChangedTags lists
    HRESULT setterAnswer = S_OK;          // what a setter answers once it kept the value
    int outOfMemoryAtWrite = 0;           // the write of this number (from 1) answers E_OUTOFMEMORY

    int writes = 0;    // setter calls, the refused one included
    int readCalls = 0; // calls that read the bag or ask for an interface

    std::map<ULONG, Entry> entries;

    // The entry of a tag, made of that type.
    Entry &put(ULONG tag, ULONG type) {
        Entry &entry = entries[tag];
        entry.type = type;
        return entry;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override {
        ++readCalls;
        if (out == nullptr)
            return E_POINTER;
        *out = nullptr;
        const bool plain = IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IkxSysPropertyBag);
        const bool precise = IsEqualGUID(iid, IID_IkxSysPropertyBag2) || IsEqualGUID(iid, IID_IkxSysPropertyBag3);
        if (!plain && !(precise && answersPrecise))
            return E_NOINTERFACE;
        *out = static_cast<IkxSysPropertyBag3 *>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --count_;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE EnumTags(IkxSysEnumPropertyTag **out) override {
        ++readCalls;
        *out = nullptr;
        if (nullTagEnumerator)
            return S_OK;
        if (entries.empty())
            return S_FALSE;
        std::vector<ULONG> tags;
        for (const auto &entry : entries)
            tags.push_back(entry.first);
        *out = new FakeTagEnumerator(tags, nextFailsAfter);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE HasTag(ULONG tag) override {
        ++readCalls;
        return entries.count(tag) ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE GetType(ULONG tag, ULONG *type) override {
        ++readCalls;
        const auto found = entries.find(tag);
        if (found == entries.end())
            return KXSYS_E_NO_TAG;
        const auto reported = reportedType.find(tag);
        *type = reported != reportedType.end() ? reported->second : found->second.type;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Remove(ULONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Clear() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetBool(ULONG tag, BOOL value) override {
        return write(tag, kxSysTypeBool, [&](Entry &entry) { entry.number = value != FALSE; });
    }
    HRESULT STDMETHODCALLTYPE SetLong(ULONG tag, LONG value) override {
        return write(tag, kxSysTypeLong, [&](Entry &entry) { entry.number = value; });
    }
    HRESULT STDMETHODCALLTYPE SetULong(ULONG tag, ULONG value) override {
        return write(tag, kxSysTypeULong, [&](Entry &entry) { entry.number = LONG(value); });
    }
    HRESULT STDMETHODCALLTYPE SetDouble(ULONG tag, double value) override {
        return write(tag, kxSysTypeDouble, [&](Entry &entry) { entry.real = value; });
    }
    HRESULT STDMETHODCALLTYPE SetGUID(ULONG tag, GUID value) override {
        return write(tag, kxSysTypeGuid, [&](Entry &entry) { entry.guid = value; });
    }
    HRESULT STDMETHODCALLTYPE SetString(ULONG tag, LPCOLESTR value) override {
        return write(tag, kxSysTypeString, [&](Entry &entry) {
            entry.nullText = value == nullptr;
            entry.text.clear();
            for (const OLECHAR *unit = value; unit != nullptr && *unit != 0; ++unit)
                entry.text.push_back(char16_t(*unit));
        });
    }
    HRESULT STDMETHODCALLTYPE SetDateTime(ULONG tag, const DateTimeFields *value) override {
        return write(tag, kxSysTypeTimestamp, [&](Entry &entry) { entry.fields = *value; });
    }
    HRESULT STDMETHODCALLTYPE GetBool(ULONG tag, BOOL *value) override {
        const Entry *entry = nullptr;
        const HRESULT status = find(tag, kxSysTypeBool, entry);
        if (status == S_OK)
            *value = entry->number;
        return status;
    }
    HRESULT STDMETHODCALLTYPE GetLong(ULONG tag, LONG *value) override {
        const Entry *entry = nullptr;
        const HRESULT status = find(tag, kxSysTypeLong, entry);
        if (status == S_OK)
            *value = entry->number;
        return status;
    }
    HRESULT STDMETHODCALLTYPE GetULong(ULONG tag, ULONG *value) override {
        const Entry *entry = nullptr;
        const HRESULT status = find(tag, kxSysTypeULong, entry);
        if (status == S_OK)
            *value = ULONG(entry->number);
        return status;
    }
    HRESULT STDMETHODCALLTYPE GetDouble(ULONG tag, double *value) override {
        const Entry *entry = nullptr;
        const HRESULT status = find(tag, kxSysTypeDouble, entry);
        if (status == S_OK)
            *value = entry->real;
        return status;
    }
    HRESULT STDMETHODCALLTYPE GetGUID(ULONG tag, GUID *value) override {
        const Entry *entry = nullptr;
        const HRESULT status = find(tag, kxSysTypeGuid, entry);
        if (status == S_OK)
            *value = entry->guid;
        return status;
    }
    HRESULT STDMETHODCALLTYPE GetString(ULONG tag, BSTR *value) override {
        *value = nullptr;
        const Entry *entry = nullptr;
        const HRESULT status = find(tag, kxSysTypeString, entry);
        if (status == S_OK && !entry->nullText)
            *value = SysAllocStringLen(reinterpret_cast<const OLECHAR *>(entry->text.c_str()), UINT(entry->text.size()));
        return status;
    }
    HRESULT STDMETHODCALLTYPE GetDateTime(ULONG tag, DateTimeFields *value) override {
        const Entry *entry = nullptr;
        const HRESULT status = find(tag, kxSysTypeTimestamp, entry);
        if (status == S_OK)
            *value = entry->fields;
        return status;
    }
    HRESULT STDMETHODCALLTYPE Clone(IkxSysPropertyBag **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ClearChanges() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumChangedTags(IkxSysEnumPropertyTag **out) override {
        ++readCalls;
        *out = nullptr;
        if (changed.empty())
            return S_FALSE;
        *out = new FakeTagEnumerator(changed, -1);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTimestamp(ULONG tag, kxSysAttrTimestampUTC *value) override {
        const Entry *entry = nullptr;
        const HRESULT status = find(tag, kxSysTypeTimestamp, entry);
        if (status == S_OK)
            *value = entry->stamp;
        return status;
    }
    HRESULT STDMETHODCALLTYPE SetTimestamp(ULONG, const kxSysAttrTimestampUTC *) override { return E_NOTIMPL; }

    ULONG references() const { return count_; }

private:
    template <class Keep> HRESULT write(ULONG tag, ULONG type, Keep keep) {
        if (++writes == outOfMemoryAtWrite)
            return E_OUTOFMEMORY;
        Entry &entry = entries[tag];
        entry = Entry{};
        entry.type = type;
        keep(entry);
        return setterAnswer;
    }

    // The entry of tag if it holds a value of type; else the status a getter answers.
    HRESULT find(ULONG tag, ULONG type, const Entry *&entry) {
        ++readCalls;
        const auto fails = getterFails.find(tag);
        if (fails != getterFails.end())
            return fails->second;
        const auto found = entries.find(tag);
        if (found == entries.end())
            return KXSYS_E_NO_TAG;
        if (found->second.type != type)
            return KXSYS_E_WRONG_TYPE;
        entry = &found->second;
        return S_OK;
    }

    ULONG count_ = 1;
};

} // namespace testbags
