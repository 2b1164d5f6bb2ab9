// CopyFrom from a hostile source bag: every status, type code, value, string and enumerator step
// it answers is the fuzzer's choice. The copy must answer a status, take nothing it does not give
// back, and leave a destination that still works.
#include <vector>

#include "FuzzInput.h"
#include "com/CZUComPtr.h"
#include "com/LiveObjects.h"
#include "propertybag/CkxDynamicPropertyBag.h"
#include "vornSim.h"

namespace {

using zu::com::CZUComPtr;

void require(bool condition, const char *what) {
    if (!condition) {
        __builtin_printf("copy fault: %s\n", what);
        __builtin_trap();
    }
}

// S_OK takes four of the twelve places, so that copies often get far enough to matter. The first
// place is S_OK too, which is what an exhausted input picks. The final 2 is a success code other
// than S_OK and S_FALSE. Both users take a byte modulo 12, so a change in length must be made
// there as well.
const HRESULT kStatuses[] = {S_OK, S_OK, S_OK, S_OK, S_FALSE, E_FAIL, E_OUTOFMEMORY, E_POINTER,
                             KXSYS_E_NO_TAG, KXSYS_E_WRONG_TYPE, E_NOTIMPL, 2};

// Counted like a real COM object: it starts with the caller's one reference and deletes itself
// when the last is released. It reads from the shared input by reference, so it must be gone
// before that input is.
class HostileEnumerator final : public IkxSysEnumPropertyTag {
public:
    explicit HostileEnumerator(fuzz::FuzzInput &in) : in_(in) {}
    HRESULT STDMETHODCALLTYPE Next(ULONG count, ULONG *tags, ULONG *fetched) override {
        if (in_.empty() || tags == nullptr)
            return S_FALSE; // ends every walk: the input is finite
        const HRESULT status = kStatuses[in_.byte() % 12];
        // Writes at most one tag however many were asked for, and does so even when the status is
        // a failure.
        for (ULONG i = 0; i < count && i < 1; ++i)
            tags[i] = in_.byte() % 16;
        // Reports the full count on S_OK although one tag at most was written: a request for 8 is
        // answered with 8 fetched and a single tag set.
        if (fetched != nullptr)
            *fetched = status == S_OK ? count : 0;
        return status;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reset() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Clone(IkxSysEnumPropertyTag **out) override {
        if (out != nullptr)
            *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void **out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }

private:
    fuzz::FuzzInput &in_;
    ULONG references_ = 1;
};

// Lives on the stack of the fuzz entry, so Release counts down but deletes nothing. That keeps
// references() readable after the copy, to show whether what was taken was given back.
class HostileBag final : public IkxSysPropertyBag3 {
public:
    // The first input byte decides whether QueryInterface admits to the second and third
    // interfaces. An odd byte leaves just the base interface, so the copy meets both newer and
    // older sources.
    explicit HostileBag(fuzz::FuzzInput &in) : in_(in), precise_(in.byte() % 2 == 0) {}
    ULONG references() const { return references_; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override {
        const bool answers = IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IkxSysPropertyBag) ||
                             (precise_ && (IsEqualIID(iid, IID_IkxSysPropertyBag2) || IsEqualIID(iid, IID_IkxSysPropertyBag3)));
        *out = answers ? this : nullptr;
        if (answers)
            AddRef();
        return answers ? S_OK : E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override { return --references_; }

    HRESULT STDMETHODCALLTYPE EnumTags(IkxSysEnumPropertyTag **out) override { return enumerator(out); }
    HRESULT STDMETHODCALLTYPE EnumChangedTags(IkxSysEnumPropertyTag **out) override { return enumerator(out); }
    HRESULT STDMETHODCALLTYPE HasTag(ULONG) override { return status(); }
    HRESULT STDMETHODCALLTYPE GetType(ULONG, ULONG *type) override {
        // Below 240 the code falls into 1 to 7, for example 7 gives 1 and 239 gives 2; from 240 up
        // the byte itself is the code. It is written whatever the status turns out to be.
        const uint8_t pick = in_.byte();
        *type = pick < 240 ? 1 + pick % 7 : pick; // now and then a code outside 1 to 7
        return status();
    }
    HRESULT STDMETHODCALLTYPE Remove(ULONG) override { return status(); }
    HRESULT STDMETHODCALLTYPE Clear() override { return status(); }
    HRESULT STDMETHODCALLTYPE SetBool(ULONG, BOOL) override { return status(); }
    HRESULT STDMETHODCALLTYPE SetLong(ULONG, LONG) override { return status(); }
    HRESULT STDMETHODCALLTYPE SetULong(ULONG, ULONG) override { return status(); }
    HRESULT STDMETHODCALLTYPE SetDouble(ULONG, double) override { return status(); }
    HRESULT STDMETHODCALLTYPE SetGUID(ULONG, GUID) override { return status(); }
    HRESULT STDMETHODCALLTYPE SetString(ULONG, LPCOLESTR) override { return status(); }
    HRESULT STDMETHODCALLTYPE SetDateTime(ULONG, const DateTimeFields *) override { return status(); }
    HRESULT STDMETHODCALLTYPE GetBool(ULONG, BOOL *v) override { return fill(v); }
    HRESULT STDMETHODCALLTYPE GetLong(ULONG, LONG *v) override { return fill(v); }
    HRESULT STDMETHODCALLTYPE GetULong(ULONG, ULONG *v) override { return fill(v); }
    HRESULT STDMETHODCALLTYPE GetDouble(ULONG, double *v) override { return fill(v); }
    HRESULT STDMETHODCALLTYPE GetGUID(ULONG, GUID *v) override { return fill(v); }
    HRESULT STDMETHODCALLTYPE GetString(ULONG, BSTR *v) override {
        // Status and text are drawn independently, so a failure can come with an allocated string
        // and a success with null.
        const HRESULT answer = status();
        const uint8_t shape = in_.byte() % 4;
        if (shape == 0) {
            *v = nullptr;
        } else {
            // Shape 3 allows up to 250 units, shapes 1 and 2 up to 12. The length is passed on
            // explicitly, so zeros inside the text survive.
            std::u16string text = in_.text(shape == 3 ? 250 : 12);
            *v = SysAllocStringLen(reinterpret_cast<const OLECHAR *>(text.data()), UINT(text.size()));
        }
        return answer;
    }
    HRESULT STDMETHODCALLTYPE GetDateTime(ULONG, DateTimeFields *v) override {
        // The last five fields reach from 0 to one past the highest month, day, hour, minute and
        // second, so values on both sides of the valid range occur. The first keeps its sign
        // through the remainder and lies between -2999 and 2999. Braces evaluate in order, which
        // keeps the reading of the input repeatable.
        const int32_t fields[6] = {int32_t(in_.u32()), in_.byte() % 14, in_.byte() % 33,
                                   in_.byte() % 25, in_.byte() % 61, in_.byte() % 61};
        *v = DateTimeFields{fields[0] % 3000, fields[1], fields[2], fields[3], fields[4], fields[5]};
        // Replaces the fields after they were read, so the same number of bytes is consumed either
        // way. An exhausted input gives 0 here and so takes this branch.
        if (in_.byte() % 3 == 0)
            *v = DateTimeFields{-1, -1, -1, -1, -1, -1};
        return status();
    }
    HRESULT STDMETHODCALLTYPE Clone(IkxSysPropertyBag **out) override {
        *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE ClearChanges() override { return status(); }
    HRESULT STDMETHODCALLTYPE GetTimestamp(ULONG, kxSysAttrTimestampUTC *v) override { return fill(v); }
    HRESULT STDMETHODCALLTYPE SetTimestamp(ULONG, const kxSysAttrTimestampUTC *) override { return status(); }

private:
    HRESULT status() { return kStatuses[in_.byte() % 12]; }
    // Fills the output with raw bytes, whatever the status drawn afterwards. This yields BOOLs
    // other than 0 and 1 and doubles that are NaN. T must be trivially copyable for the byte copy
    // to be valid.
    template <class T> HRESULT fill(T *value) {
        unsigned char bytes[sizeof(T)];
        for (unsigned char &b : bytes)
            b = in_.byte();
        __builtin_memcpy(value, bytes, sizeof(T));
        return status();
    }
    // The pointer does not follow the status: S_OK may come with null, and a failure with a live
    // enumerator whose one reference then belongs to the caller. A quarter of the byte values give
    // null.
    HRESULT enumerator(IkxSysEnumPropertyTag **out) {
        const HRESULT answer = status();
        *out = in_.byte() % 4 != 0 ? new HostileEnumerator(in_) : nullptr;
        return answer;
    }

    fuzz::FuzzInput &in_;
    bool precise_;
    ULONG references_ = 1;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Both counts are taken before anything is made. The inner block ends the life of the source,
    // the clone and the enumerator before they are compared again.
    const uint32_t blocksBefore = vornSimLiveBlocks();
    const uint32_t objectsBefore = zu::com::liveObjectCount();
    {
        fuzz::FuzzInput in(data, size);
        HostileBag source(in);
        auto *destination = zu::propertybag::createBag();
        // Gives the destination something to lose: tag 99 is outside the 0 to 15 that the
        // enumerator hands out, so it cannot be mistaken for a copied value.
        destination->SetString(99, u"old");
        const HRESULT status = destination->CopyFrom(&source);
        // Success codes of the source such as S_FALSE or 2 must not leak through as the result of
        // the copy.
        require(status == S_OK || status < 0, "a status, success or failure");
        // The source began with one reference, so a higher count is one the copy kept and a lower
        // one is a release too many.
        require(source.references() == 1, "every reference on the source given back");
        // Whatever it holds now, the destination still answers.
        CZUComPtr<IkxSysPropertyBag> clone;
        require(destination->Clone(clone.put()) == S_OK, "the destination clones");
        CZUComPtr<IkxSysEnumPropertyTag> tags;
        if (destination->EnumTags(tags.put()) == S_OK) {
            ULONG tag = 0;
            while (tags->Next(1, &tag, nullptr) == S_OK) {
                ULONG type = 0;
                // The source may claim codes from 240 up; none of them may have been stored.
                require(destination->GetType(tag, &type) == S_OK && type >= 1 && type <= 7, "a known type");
                BSTR text = nullptr;
                if (destination->GetString(tag, &text) == S_OK)
                    SysFreeString(text);
            }
        }
        // The clone and the enumerator are still held here and go at the closing brace, so both
        // have to outlive the caller's reference to the bag they came from.
        destination->Release();
    }
    require(vornSimLiveBlocks() == blocksBefore, "runtime blocks given back");
    require(zu::com::liveObjectCount() == objectsBefore, "objects given back");
    return 0;
}
