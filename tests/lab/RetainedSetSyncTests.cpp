#include "lab/session/RetainedSetSync.h"

#include <gtest/gtest.h>

namespace kxsys::lab {
namespace {

using Step = RetainedSetSync::Step;

TEST(RetainedSetSync, CompleteOnlyWhenTheMarkersAcknowledgementFollowsTheFilters) {
    RetainedSetSync sync;
    sync.filtersSent(7);
    EXPECT_EQ(sync.acknowledged(8), Step::Nothing); // not ours
    EXPECT_FALSE(sync.complete());
    EXPECT_EQ(sync.acknowledged(7), Step::SendMarker);
    EXPECT_FALSE(sync.complete());
    sync.markerSent(9);
    EXPECT_EQ(sync.acknowledged(7), Step::Nothing); // a repeat changes nothing
    EXPECT_EQ(sync.acknowledged(9), Step::Complete);
    EXPECT_TRUE(sync.complete());
}

TEST(RetainedSetSync, ANewConnectionStartsOverAndIgnoresTheOldOnesAnswers) {
    RetainedSetSync sync;
    sync.filtersSent(1);
    sync.acknowledged(1);
    sync.markerSent(2);
    sync.filtersSent(1); // reconnected before the marker came back; ids start again
    EXPECT_FALSE(sync.complete());
    // Id 2 belonged to the marker of the dropped connection; filtersSent has to forget it, or the
    // set would count as complete too early.
    EXPECT_EQ(sync.acknowledged(2), Step::Nothing);
    EXPECT_EQ(sync.acknowledged(1), Step::SendMarker);
    sync.markerSent(2);
    EXPECT_EQ(sync.acknowledged(2), Step::Complete);
}

} // namespace
} // namespace kxsys::lab
