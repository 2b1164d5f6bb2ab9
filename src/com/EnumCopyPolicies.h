// How an enumerator hands out one element: names as new system strings, tags as they are.
#pragma once

#include <winapi.h>

#include "tsq/StringBase.h"

namespace zu::com {

struct CopyNameToSystemString {
    static HRESULT copy(BSTR *to, const zu::tsq::WideString &name) noexcept {
        *to = SysAllocStringLen(name.c_str(), UINT(name.size()));
        return *to != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    static void destroy(BSTR *element) noexcept {
        SysFreeString(*element);
        *element = nullptr;
    }
};

struct CopyTag {
    static HRESULT copy(ULONG *to, ULONG tag) noexcept {
        *to = tag;
        return S_OK;
    }
    static void destroy(ULONG *) noexcept {}
};

} // namespace zu::com
