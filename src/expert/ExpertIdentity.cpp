// IkxSysExpertInfo: constant identity and the version text fixed at construction.
#include <cstring>

#include "expert/ZUVORNSysApiExpert.h"
#include "kxsys/zuvornsys.h"

namespace zu::expert {
namespace {

// Spelt out unit by unit: OLECHAR is char16_t on one platform and wchar_t on the other.
const OLECHAR kDisplayName[] = {'Z', 'U', '-', 'V', 'O', 'R', 'N', 0};
const OLECHAR kShortName[] = {'z', 'u', '-', 'v', 'o', 'r', 'n', 0};

HRESULT handOutText(const OLECHAR *text, UINT units, BSTR *out) noexcept {
    if (out == nullptr)
        return E_POINTER;
    *out = SysAllocStringLen(text, units);
    return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

template <size_t N> HRESULT handOutText(const OLECHAR (&text)[N], BSTR *out) noexcept {
    return handOutText(text, UINT(N - 1), out);
}

} // namespace

HRESULT STDMETHODCALLTYPE ZUVORNSysApiExpert::GetExpertID(GUID *id) {
    if (id == nullptr)
        return E_POINTER;
    std::memcpy(id, &CLSID_ZUVORNSysApiExpert, sizeof(GUID));
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ZUVORNSysApiExpert::GetDisplayName(BSTR *name) { return handOutText(kDisplayName, name); }

HRESULT STDMETHODCALLTYPE ZUVORNSysApiExpert::GetVersion(BSTR *version) {
    return handOutText(versionText_.c_str(), UINT(versionText_.size()), version);
}

HRESULT STDMETHODCALLTYPE ZUVORNSysApiExpert::GetShortName(BSTR *name) { return handOutText(kShortName, name); }

} // namespace zu::expert
