// How many item names an expert lists now.
#pragma once

#include <cstdint>

#include <winapi.h>

#include "com/CZUComPtr.h"
#include "kxsys/kxSysInterfaces.h"

namespace bench {

inline uint32_t listedCount(IkxSysExpert &expert) {
    zu::com::CZUComPtr<IkxSysEnumStringList> names;
    if (expert.EnumItemNames(names.put()) != S_OK)
        return 0;
    constexpr ULONG kBatch = 256;
    BSTR batch[kBatch];
    uint32_t count = 0;
    ULONG fetched = 0;
    do {
        // Reset before the call, so a call that leaves it untouched counts nothing and ends the
        // loop.
        fetched = 0;
        names->Next(kBatch, batch, &fetched);
        for (ULONG i = 0; i < fetched; ++i)
            SysFreeString(batch[i]);
        // A short batch is the last: 600 names arrive as 256, 256 and 88.
        count += fetched;
    } while (fetched == kBatch);
    return count;
}

} // namespace bench
