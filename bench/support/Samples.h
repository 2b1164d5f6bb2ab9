// One timed sample of each subject and floor that both the benchmarks and the 32-bit timing host
// take: seconds of the work, and whether the subject did all of it.
#pragma once

#include <cstdint>
#include <vector>

#include <winapi.h>

#include "com/CZUComPtr.h"
#include "floor/LeanListing.h"
#include "floor/LeanReport.h"
#include "kxsys/kxSysInterfaces.h"
#include "propertybag/CkxDynamicPropertyBag.h"
#include "support/CountingHost.h"
#include "support/SideBySide.h"

namespace bench {

// Seconds of `repeats` reports; false in `complete` when one reported fewer than `devices`.
inline double reportAll(IkxSysExpert &expert, uint32_t devices, uint32_t repeats, bool &complete) {
    CountingCollector collector;
    const double seconds = secondsOf([&] {
        for (uint32_t r = 0; r < repeats; ++r)
            expert.ReportAllItems(&collector);
    });
    complete = complete && collector.count == devices * repeats;
    return seconds;
}

inline double reportLean(const std::vector<ListedNode> &listed, uint32_t repeats) {
    CountingCollector collector;
    return secondsOf([&] {
        for (uint32_t r = 0; r < repeats; ++r)
            leanReport(listed, collector);
    });
}

inline double getItems(IkxSysExpert &expert, const WCHAR *name, int calls, bool &complete) {
    return secondsOf([&] {
        for (int i = 0; i < calls; ++i) {
            zu::com::CZUComPtr<IkxSysPropertyBag> bag;
            complete = expert.GetItemProperties(name, bag.put()) == S_OK && complete;
        }
    });
}

// The floor of GetItemProperties: the name read as an identifier, found through the lean
// listing's index under its lock, and the bag made and filled by the lean translation with a
// text buffer of its own, as concurrent callers need.
inline IkxSysPropertyBag *leanItem(LeanListing &listing, const WCHAR *name) {
    LeanListing::Guard guard(listing);
    iDeviceNode *node = listing.find(leanIdentifierOf(name));
    if (node == nullptr)
        return nullptr;
    auto bag = zu::com::CZUComPtr<IkxSysPropertyBag4>::attach(zu::propertybag::createBag());
    LeanText text;
    leanFill(*node, name, *bag.get(), text);
    return bag.detach();
}

inline double getLeanItems(LeanListing &listing, const WCHAR *name, int calls, bool &complete) {
    return secondsOf([&] {
        for (int i = 0; i < calls; ++i) {
            auto bag = zu::com::CZUComPtr<IkxSysPropertyBag>::attach(leanItem(listing, name));
            complete = bag && complete;
        }
    });
}

} // namespace bench
