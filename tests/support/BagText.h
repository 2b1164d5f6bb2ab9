// A bag's text value as char16_t units, read the way a host reads it and freed after.
#pragma once

#include <string>

#include <winapi.h>

#include "kxsys/kxSysInterfaces.h"
#include "support/WideText.h"

// "(none)" when the bag answers anything but S_OK, so that a missing value shows in a comparison.
inline std::u16string stringOf(IkxSysPropertyBag *bag, ULONG tag) {
    BSTR text = nullptr;
    if (bag->GetString(tag, &text) != S_OK)
        return u"(none)";
    const std::u16string out = wide(text);
    SysFreeString(text);
    return out;
}
