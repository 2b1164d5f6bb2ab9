/*
 * Plays a bag of another implementation, so that tests can copy from something other than the bag
 * under test. The test fills in entries, change marks and faults directly, and the interface
 * methods answer from them. Typed getters go through find, which decides on the status; the
 * enumerators work on their own copy of the tag list. Both classes count references and delete
 * themselves at zero, so they must live on the heap.
 */
#include "ForeignBag.h"

#include <cstring>

namespace bagtest {

namespace {

class ForeignTagEnumerator final : public IkxSysEnumPropertyTag {
public:
    // A negative failsAfter never fails; 0 fails at the first tag, and a number not below the tag
    // count is never reached.
    ForeignTagEnumerator(std::vector<ULONG> tags, int failsAfter) : tags_(std::move(tags)), failsAfter_(failsAfter) {}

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
        // The count is copied first because the member no longer exists after the delete.
        const ULONG left = --count_;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE Next(ULONG count, ULONG *tags, ULONG *fetched) override {
        ULONG handed = 0;
        for (; handed < count && position_ < tags_.size(); ++handed) {
            // With tags {1, 2, 4} and failsAfter 2, single steps give 1, then 2, then E_FAIL. The
            // position does not move on failure, so each later request for a tag fails again;
            // fetched is not written.
            if (failsAfter_ >= 0 && position_ == size_t(failsAfter_))
                return E_FAIL;
            tags[handed] = tags_[position_++];
        }
        if (fetched != nullptr)
            *fetched = handed;
        // Asking for 2 with one tag left hands out that one, sets fetched to 1 and returns
        // S_FALSE.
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

} // namespace

IkxSysEnumPropertyTag *makeForeignTagEnumerator(std::vector<ULONG> tags, int failsAfter) {
    // The count starts at 1, and that reference passes to the caller.
    return new ForeignTagEnumerator(std::move(tags), failsAfter);
}

HRESULT ForeignBag::QueryInterface(REFIID iid, void **out) {
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    const bool plain = IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IkxSysPropertyBag);
    const bool precise = IsEqualGUID(iid, IID_IkxSysPropertyBag2) || IsEqualGUID(iid, IID_IkxSysPropertyBag3);
    // Without answersPrecise the bag admits only to the basic interface, so a caller has to manage
    // without the later ones.
    if (!plain && !(precise && answersPrecise))
        return E_NOINTERFACE;
    *out = static_cast<IkxSysPropertyBag3 *>(this);
    AddRef();
    return S_OK;
}

ULONG ForeignBag::Release() {
    const ULONG left = --count_;
    if (left == 0)
        delete this;
    return left;
}

HRESULT ForeignBag::EnumTags(IkxSysEnumPropertyTag **out) {
    *out = nullptr;
    // This comes before the empty check, so the odd answer of S_OK with a null enumerator is given
    // whatever the bag holds.
    if (nullTagEnumerator)
        return S_OK;
    if (entries.empty())
        return S_FALSE;
    std::vector<ULONG> tags;
    for (const auto &entry : entries)
        tags.push_back(entry.first);
    *out = makeForeignTagEnumerator(tags, nextFailsAfter);
    return S_OK;
}

// The marks are passed on as they are, also for tags that have no entry. This enumerator never
// fails; nextFailsAfter applies to EnumTags alone.
HRESULT ForeignBag::EnumChangedTags(IkxSysEnumPropertyTag **out) {
    *out = nullptr;
    if (changed.empty())
        return S_FALSE;
    *out = makeForeignTagEnumerator(changed, -1);
    return S_OK;
}

HRESULT ForeignBag::GetType(ULONG tag, ULONG *type) {
    const auto found = entries.find(tag);
    if (found == entries.end())
        return KXSYS_E_NO_TAG;
    // Only the reported type changes. If a LONG entry is reported as a string, GetString still
    // answers KXSYS_E_WRONG_TYPE, because find compares the stored type.
    const auto reported = reportedType.find(tag);
    *type = reported != reportedType.end() ? reported->second : found->second.type;
    return S_OK;
}

HRESULT ForeignBag::find(ULONG tag, ULONG type, const Entry *&entry) const {
    // A planned failure wins over a missing tag and a wrong type. It must not be S_OK, since the
    // getters then use entry, which is set only at the end.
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

// On failure the output stays untouched, as in the other getters except GetString.
HRESULT ForeignBag::GetBool(ULONG tag, BOOL *value) {
    const Entry *entry = nullptr;
    const HRESULT status = find(tag, kxSysTypeBool, entry);
    if (status == S_OK)
        *value = entry->number;
    return status;
}

HRESULT ForeignBag::GetLong(ULONG tag, LONG *value) {
    const Entry *entry = nullptr;
    const HRESULT status = find(tag, kxSysTypeLong, entry);
    if (status == S_OK)
        *value = entry->number;
    return status;
}

// BOOL, LONG and ULONG share the number field, so an entry of -1 reads here as 0xFFFFFFFF.
HRESULT ForeignBag::GetULong(ULONG tag, ULONG *value) {
    const Entry *entry = nullptr;
    const HRESULT status = find(tag, kxSysTypeULong, entry);
    if (status == S_OK)
        *value = ULONG(entry->number);
    return status;
}

HRESULT ForeignBag::GetDouble(ULONG tag, double *value) {
    const Entry *entry = nullptr;
    const HRESULT status = find(tag, kxSysTypeDouble, entry);
    if (status == S_OK)
        *value = entry->real;
    return status;
}

HRESULT ForeignBag::GetGUID(ULONG tag, GUID *value) {
    const Entry *entry = nullptr;
    const HRESULT status = find(tag, kxSysTypeGuid, entry);
    if (status == S_OK)
        *value = entry->guid;
    return status;
}

HRESULT ForeignBag::GetString(ULONG tag, BSTR *value) {
    *value = nullptr;
    const Entry *entry = nullptr;
    const HRESULT status = find(tag, kxSysTypeString, entry);
    // With nullText the answer is S_OK and null, while an empty text gives a string of length 0.
    // The length is passed along, so embedded zeros survive. The caller frees the result.
    if (status == S_OK && !entry->nullText)
        *value = SysAllocStringLen(reinterpret_cast<const OLECHAR *>(entry->text.c_str()), UINT(entry->text.size()));
    return status;
}

// The fields are whatever the test entered; they are not worked out from the stamp that
// GetTimestamp returns for the same entry.
HRESULT ForeignBag::GetDateTime(ULONG tag, DateTimeFields *value) {
    const Entry *entry = nullptr;
    const HRESULT status = find(tag, kxSysTypeTimestamp, entry);
    if (status == S_OK)
        *value = entry->fields;
    return status;
}

HRESULT ForeignBag::GetTimestamp(ULONG tag, kxSysAttrTimestampUTC *value) {
    const Entry *entry = nullptr;
    const HRESULT status = find(tag, kxSysTypeTimestamp, entry);
    if (status == S_OK)
        *value = entry->stamp;
    return status;
}

} // namespace bagtest
