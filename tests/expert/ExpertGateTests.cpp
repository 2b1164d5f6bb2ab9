/*
 * Checks the factory that hands out an expert only when the runtime's version is high enough. Each
 * test sets up the simulator, by version or by failing memory, then calls createGatedExpert and
 * checks the status, the out pointer and the reference count. The fixture compares the live object
 * count before and after, so an expert that is not released fails its test.
 */
#include <gtest/gtest.h>

#include "com/ComCreate.h"
#include "com/LiveObjects.h"
#include "expert/ExpertFactory.h"
#include "expert/ZUVORNSysApiExpert.h"
#include "vornSim.h"

using zu::expert::createGatedExpert;

namespace {

class ExpertGateTest : public ::testing::Test {
protected:
    void SetUp() override {
        vornSimReset();
        objectsAtStart_ = zu::com::liveObjectCount();
    }
    void TearDown() override {
        vornSimReset();
        EXPECT_EQ(zu::com::liveObjectCount(), objectsAtStart_);
    }
    uint32_t objectsAtStart_ = 0;
};

// Reads the count without changing it. The cast is valid only for an expert built by this factory,
// whose concrete class it names.
ULONG countOf(IkxSysExpert *expert) {
    return static_cast<zu::com::CZUComObject<zu::expert::ZUVORNSysApiExpert> *>(expert)->refCount();
}

TEST_F(ExpertGateTest, NullOutIsRefused) { EXPECT_EQ(createGatedExpert(nullptr), E_POINTER); }

TEST_F(ExpertGateTest, VersionsAroundTheMinimum) {
    // Compared as plain numbers, the accepted versions are at or above 0x01B0C000 and the refused
    // ones below it; 0x01AFFFFF falls short by 0xC001.
    struct Case {
        uint32_t version;
        HRESULT result;
    } cases[] = {
        {0x01B0C000, S_OK},   // exactly 1.11.0 final, build 0
        {0x01B0C001, S_OK},
        {0x1000C001, S_OK},
        {0x01A0C000, E_FAIL}, // 1.10
        {0x01AFFFFF, E_FAIL}, // 1.10 with every later field at its top
        {0x01B08003, E_FAIL}, // 1.11 beta comes before the final release
    };
    for (const Case &c : cases) {
        vornSimSetVersion(c.version);
        // A non-null start value that is never dereferenced, so a refusal has to write null itself
        // to pass.
        IkxSysExpert *expert = reinterpret_cast<IkxSysExpert *>(this);
        EXPECT_EQ(createGatedExpert(&expert), c.result) << std::hex << c.version;
        if (c.result == S_OK) {
            ASSERT_NE(expert, nullptr);
            EXPECT_EQ(countOf(expert), 1u);
            expert->Release();
        } else {
            EXPECT_EQ(expert, nullptr) << std::hex << c.version;
        }
    }
}

TEST_F(ExpertGateTest, EachCallBuildsANewExpert) {
    IkxSysExpert *first = nullptr, *second = nullptr;
    ASSERT_EQ(createGatedExpert(&first), S_OK);
    ASSERT_EQ(createGatedExpert(&second), S_OK);
    EXPECT_NE(first, second);
    EXPECT_EQ(countOf(first), 1u);
    EXPECT_EQ(countOf(second), 1u);
    first->Release();
    second->Release();
}

TEST_F(ExpertGateTest, MemoryExhaustionIsOutOfMemoryWithOutNull) {
    vornSimFailAllocations(0, 0xFFFFFFFFu);
    IkxSysExpert *expert = reinterpret_cast<IkxSysExpert *>(this);
    EXPECT_EQ(createGatedExpert(&expert), E_OUTOFMEMORY);
    vornSimFailAllocations(0, 0);
    EXPECT_EQ(expert, nullptr);
}

} // namespace
