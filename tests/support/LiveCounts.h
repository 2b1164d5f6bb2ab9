// What the module and the simulated runtime hold at one moment: live COM objects, runtime blocks
// and registered observers. A fixture takes them when its test begins and checks at its end that
// everything the test took went back.
#pragma once

#include <cstdint>

#include <gtest/gtest.h>

#include "com/LiveObjects.h"
#include "vornSim.h"

struct LiveCounts {
    uint32_t objects = 0;
    uint32_t blocks = 0;
    uint32_t observers = 0;

    static LiveCounts now() { return {zu::com::liveObjectCount(), vornSimLiveBlocks(), vornSimObserverCount()}; }
};

inline void expectObjectsAndBlocksBack(const LiveCounts &start) {
    EXPECT_EQ(zu::com::liveObjectCount(), start.objects);
    EXPECT_EQ(vornSimLiveBlocks(), start.blocks) << "every block went back to the runtime";
}

inline void expectAllBack(const LiveCounts &start) {
    EXPECT_EQ(vornSimObserverCount(), start.observers) << "nothing registered once the test is over";
    expectObjectsAndBlocksBack(start);
}
