// Shared by the bag tests: a fixture that sees every runtime block and component object come
// back, and small helpers over the public interfaces.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <winapi.h>

#include "com/CZUComPtr.h"
#include "com/LiveObjects.h"
#include "kxsys/kxSysInterfaces.h"
#include "propertybag/CkxDynamicPropertyBag.h"
#include "vornSim.h"

#ifdef _WIN32
// OLECHAR is wchar_t on Windows and takes char16_t literals elsewhere; textOf brings both to
// char16_t for comparing.
#define BAG_TEXT(s) L##s
#else
#define BAG_TEXT(s) u##s
#endif

namespace bagtest {

using BagPtr = zu::com::CZUComPtr<IkxSysPropertyBag4>;
using TagEnumPtr = zu::com::CZUComPtr<IkxSysEnumPropertyTag>;

class BagTest : public ::testing::Test {
protected:
    // The counts are taken per test, so only what the test itself leaves behind is reported.
    // Pointers local to the test body are gone before TearDown compares.
    void SetUp() override {
        vornSimFailAllocations(0, 0);
        blocksBefore_ = vornSimLiveBlocks();
        objectsBefore_ = zu::com::liveObjectCount();
    }
    void TearDown() override {
        // A test that stopped at a failed ASSERT may have left faults armed.
        vornSimFailAllocations(0, 0);
        EXPECT_EQ(vornSimLiveBlocks(), blocksBefore_) << "runtime blocks leaked";
        EXPECT_EQ(zu::com::liveObjectCount(), objectsBefore_) << "component objects leaked";
    }

    static BagPtr newBag() { return BagPtr::attach(zu::propertybag::createBag()); }

private:
    uint32_t blocksBefore_ = 0;
    uint32_t objectsBefore_ = 0;
};

// Every tag an enumerator still has, taken one at a time.
inline std::vector<ULONG> drain(IkxSysEnumPropertyTag *tags) {
    std::vector<ULONG> seen;
    ULONG tag = 0;
    // The loop ends at any status but S_OK, so an enumerator that fails midway yields a shorter
    // list, not an error.
    while (tags->Next(1, &tag, nullptr) == S_OK)
        seen.push_back(tag);
    return seen;
}

inline std::vector<ULONG> tagsOf(IkxSysPropertyBag *bag) {
    TagEnumPtr tags;
    // An empty list stands for S_FALSE as well as for a failed call.
    if (bag->EnumTags(tags.put()) != S_OK)
        return {};
    return drain(tags.get());
}

inline std::vector<ULONG> changedTagsOf(IkxSysPropertyBag2 *bag) {
    TagEnumPtr tags;
    if (bag->EnumChangedTags(tags.put()) != S_OK)
        return {};
    return drain(tags.get());
}

// Comparing bytes tells -0.0 from 0.0 and lets a NaN equal itself, neither of which == does.
inline bool sameBits(double a, double b) { return memcmp(&a, &b, sizeof a) == 0; }

inline std::u16string textOf(const OLECHAR *text, size_t units) {
    return std::u16string(reinterpret_cast<const char16_t *>(text), units);
}
// Null and empty both become an empty string here; a test that must tell them apart checks the
// pointer.
inline std::u16string textOf(BSTR text) { return text == nullptr ? std::u16string() : textOf(text, SysStringLen(text)); }

} // namespace bagtest
