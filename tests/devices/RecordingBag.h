// A bag that records each setter call with its type, so a test sees exactly which tags were
// written through which setter. Not a component object: it lives on the test's stack.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <variant>

#include "support/WideText.h"
#include "kxsys/kxSysInterfaces.h"

// Records what a property bag is told to store, so that a test can compare it with an expected
// map. Each setter turns its argument into one alternative of RecordedValue, which keeps equal
// numbers written through different setters apart, and record() counts the call and stores the
// value under its tag. Any other bag operation only raises a counter that the tests can check. The
// small value types exist to give the variant distinct alternatives that can be compared with ==.
struct Guid16 {
    unsigned char bytes[16];
    bool operator==(const Guid16 &other) const { return std::memcmp(bytes, other.bytes, 16) == 0; }
};

// Copies the GUID's 16 bytes as they lie in memory, so expected and recorded values compare equal
// when both come through here.
inline Guid16 bytesOf(const GUID &guid) {
    Guid16 out;
    std::memcpy(out.bytes, &guid, 16);
    return out;
}

// A type of its own keeps a value from SetBool from being confused with a number in the variant.
struct BoolValue {
    bool value;
    bool operator==(const BoolValue &other) const { return value == other.value; }
};

using RecordedValue = std::variant<BoolValue, LONG, ULONG, Guid16, std::u16string>;
using RecordedTags = std::map<ULONG, RecordedValue>;

// The case numbers follow the order of alternatives in RecordedValue, so the two have to change
// together. Non-ASCII characters print as '?', so two different texts can look the same in a
// failure message.
inline std::ostream &operator<<(std::ostream &out, const RecordedValue &value) {
    switch (value.index()) {
    case 0: return out << "bool " << std::get<0>(value).value;
    case 1: return out << "long " << std::get<1>(value);
    // The stream keeps its number base, so it is set back to decimal for whatever is printed next.
    case 2: return out << "ulong 0x" << std::hex << std::get<2>(value) << std::dec;
    case 3: return out << "guid";
    default: {
        out << "text \"";
        for (char16_t unit : std::get<4>(value))
            out << (unit < 128 ? char(unit) : '?');
        return out << '"';
    }
    }
}

class RecordingBag final : public IkxSysPropertyBag {
public:
    RecordedTags tags;
    int writes = 0;
    // The write of this number (counting from 1) answers E_OUTOFMEMORY; 0 for none.
    int outOfMemoryAtWrite = 0;

    // Any non-zero BOOL is recorded as true, so 1 and -1 compare equal.
    HRESULT STDMETHODCALLTYPE SetBool(ULONG tag, BOOL value) override { return record(tag, BoolValue{value != 0}); }
    HRESULT STDMETHODCALLTYPE SetLong(ULONG tag, LONG value) override { return record(tag, value); }
    HRESULT STDMETHODCALLTYPE SetULong(ULONG tag, ULONG value) override { return record(tag, value); }
    HRESULT STDMETHODCALLTYPE SetGUID(ULONG tag, GUID value) override { return record(tag, bytesOf(value)); }
    HRESULT STDMETHODCALLTYPE SetString(ULONG tag, LPCOLESTR value) override { return record(tag, wide(value)); }

    HRESULT STDMETHODCALLTYPE SetDouble(ULONG, double) override { return unexpected(); }
    HRESULT STDMETHODCALLTYPE SetDateTime(ULONG, const DateTimeFields *) override { return unexpected(); }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void **) override { return unexpected(); }
    // Nothing is counted and Release never destroys the bag, whose lifetime is that of its scope.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE EnumTags(IkxSysEnumPropertyTag **) override { return unexpected(); }
    HRESULT STDMETHODCALLTYPE HasTag(ULONG) override { return unexpected(); }
    HRESULT STDMETHODCALLTYPE GetType(ULONG, ULONG *) override { return unexpected(); }
    HRESULT STDMETHODCALLTYPE Remove(ULONG) override { return unexpected(); }
    HRESULT STDMETHODCALLTYPE Clear() override { return unexpected(); }
    HRESULT STDMETHODCALLTYPE GetBool(ULONG, BOOL *) override { return unexpected(); }
    HRESULT STDMETHODCALLTYPE GetLong(ULONG, LONG *) override { return unexpected(); }
    HRESULT STDMETHODCALLTYPE GetULong(ULONG, ULONG *) override { return unexpected(); }
    HRESULT STDMETHODCALLTYPE GetDouble(ULONG, double *) override { return unexpected(); }
    HRESULT STDMETHODCALLTYPE GetGUID(ULONG, GUID *) override { return unexpected(); }
    HRESULT STDMETHODCALLTYPE GetString(ULONG, BSTR *) override { return unexpected(); }
    HRESULT STDMETHODCALLTYPE GetDateTime(ULONG, DateTimeFields *) override { return unexpected(); }

    // Calls the translation must never make.
    int unexpectedCalls = 0;

private:
    // The counter goes up before the comparison, so the first call is write 1 and a setting of 0
    // matches none. The failing write is counted but not stored. Writing a tag twice keeps the
    // last value, while the counter shows both calls.
    HRESULT record(ULONG tag, RecordedValue value) {
        if (++writes == outOfMemoryAtWrite)
            return E_OUTOFMEMORY;
        tags[tag] = std::move(value);
        return E_FAIL; // other failures are ignored: they must not stop the fill
    }
    // Returns an error without touching any output argument; the counter, not the status, is what
    // reveals the call.
    HRESULT unexpected() {
        ++unexpectedCalls;
        return E_NOTIMPL;
    }
};
