/*
 * Covers the two tag listings of a bag, all tags and changed tags, and the enumerators they
 * return. An enumerator walks an ascending snapshot taken at the call, so later changes to the bag
 * do not reach it, while the next call sees them. Each enumerator has its own position, moved by
 * Next, Skip and Reset and carried over by Clone. A listing without tags returns S_FALSE and a
 * null pointer instead of an empty enumerator.
 */
#include "BagTestSupport.h"

namespace bagtest {
namespace {

using EnumerationTest = BagTest;

TEST_F(EnumerationTest, EmptyBagListsNothing) {
    BagPtr bag = newBag();
    // The pointer starts out non-null so that the check proves the call set it to null.
    IkxSysEnumPropertyTag *tags = reinterpret_cast<IkxSysEnumPropertyTag *>(&tags);
    EXPECT_EQ(bag->EnumTags(&tags), S_FALSE);
    EXPECT_EQ(tags, nullptr);
    tags = reinterpret_cast<IkxSysEnumPropertyTag *>(&tags);
    EXPECT_EQ(bag->EnumChangedTags(&tags), S_FALSE);
    EXPECT_EQ(tags, nullptr);
}

TEST_F(EnumerationTest, TagsComeAscendingFromASnapshotThatLaterChangesDoNotTouch) {
    BagPtr bag = newBag();
    // Added out of order and including both ends of the range: 0 and 0xFFFFFFFF are ordinary tags,
    // and the order is unsigned.
    for (ULONG tag : {7u, 2u, 9u, 0xFFFFFFFFu, 0u})
        ASSERT_EQ(bag->SetLong(tag, 1), S_OK);
    // Takes one mark away so that the two listings differ and cannot be mistaken for each other.
    ASSERT_EQ(bag->ClearChanged(9, nullptr), S_OK);
    TagEnumPtr all, changed;
    ASSERT_EQ(bag->EnumTags(all.put()), S_OK);
    ASSERT_EQ(bag->EnumChangedTags(changed.put()), S_OK);

    ASSERT_EQ(bag->Remove(2), S_OK);
    ASSERT_EQ(bag->SetLong(5, 5), S_OK);
    ASSERT_EQ(bag->ClearChanges(), S_OK);

    EXPECT_EQ(drain(all.get()), (std::vector<ULONG>{0, 2, 7, 9, 0xFFFFFFFF}));
    EXPECT_EQ(drain(changed.get()), (std::vector<ULONG>{0, 2, 7, 0xFFFFFFFF}));
    EXPECT_EQ(tagsOf(bag.get()), (std::vector<ULONG>{0, 5, 7, 9, 0xFFFFFFFF}));
}

// Enumerators of an unchanged bag share one snapshot; every change must show in the next one.
TEST_F(EnumerationTest, EachCallGetsItsOwnCursorOverTheLatestTags) {
    BagPtr bag = newBag();
    ASSERT_EQ(bag->SetLong(1, 1), S_OK);
    ASSERT_EQ(bag->SetLong(2, 2), S_OK);
    TagEnumPtr first, second;
    ASSERT_EQ(bag->EnumTags(first.put()), S_OK);
    // Moves the first cursor before the second is made; with a shared position the second would
    // start at 2.
    ASSERT_EQ(first->Skip(1), S_OK);
    ASSERT_EQ(bag->EnumTags(second.put()), S_OK);
    EXPECT_EQ(drain(second.get()), (std::vector<ULONG>{1, 2}));
    EXPECT_EQ(drain(first.get()), std::vector<ULONG>{2});

    ASSERT_EQ(bag->SetLong(3, 3), S_OK);
    EXPECT_EQ(tagsOf(bag.get()), (std::vector<ULONG>{1, 2, 3}));
    ASSERT_EQ(bag->Remove(1), S_OK);
    EXPECT_EQ(tagsOf(bag.get()), (std::vector<ULONG>{2, 3}));

    // From here on the steps alter only marks or values and leave the tags alone, so a
    // changed-tags snapshot kept for reuse has to be renewed for these as well.
    ASSERT_EQ(bag->ClearChanges(), S_OK);
    EXPECT_EQ(bag->EnumChangedTags(first.put()), S_FALSE);
    ASSERT_EQ(bag->SetLong(2, 9), S_OK); // a new value under a present tag
    EXPECT_EQ(changedTagsOf(bag.get()), std::vector<ULONG>{2});
    ASSERT_EQ(bag->MarkChanged(3), S_OK);
    EXPECT_EQ(changedTagsOf(bag.get()), (std::vector<ULONG>{2, 3}));
    ASSERT_EQ(bag->ClearChanged(2, nullptr), S_OK);
    EXPECT_EQ(changedTagsOf(bag.get()), std::vector<ULONG>{3});
    ASSERT_EQ(bag->Remove(3), S_OK);
    EXPECT_EQ(bag->EnumChangedTags(first.put()), S_FALSE);
    ASSERT_EQ(bag->Clear(), S_OK);
    EXPECT_EQ(bag->EnumTags(first.put()), S_FALSE);
}

TEST_F(EnumerationTest, NextHandsOutZeroOneOrWhatRemains) {
    BagPtr bag = newBag();
    for (ULONG tag : {3u, 1u, 2u})
        ASSERT_EQ(bag->SetLong(tag, 1), S_OK);
    TagEnumPtr tags;
    ASSERT_EQ(bag->EnumTags(tags.put()), S_OK);
    ULONG out[4] = {0, 0, 0, 0};
    ULONG fetched = 99;
    // The count may be left out only when exactly one tag is asked for, as below, where the status
    // alone tells whether it was delivered.
    EXPECT_EQ(tags->Next(0, out, nullptr), E_POINTER);
    EXPECT_EQ(tags->Next(0, out, &fetched), S_OK);
    EXPECT_EQ(fetched, 0u);
    EXPECT_EQ(tags->Next(1, out, nullptr), S_OK);
    EXPECT_EQ(out[0], 1u);
    // Four are asked for and two remain: S_FALSE still delivers 2 and 3, so a caller has to go by
    // the fetched count and not drop the tags on this status.
    EXPECT_EQ(tags->Next(4, out, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(out[0], 2u);
    EXPECT_EQ(out[1], 3u);
    EXPECT_EQ(tags->Next(1, out, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    EXPECT_EQ(tags->Reset(), S_OK);
    EXPECT_EQ(drain(tags.get()), (std::vector<ULONG>{1, 2, 3}));
}

TEST_F(EnumerationTest, SkipExactlyToTheEndAndPastIt) {
    BagPtr bag = newBag();
    ASSERT_EQ(bag->SetLong(1, 1), S_OK);
    ASSERT_EQ(bag->SetLong(2, 2), S_OK);
    TagEnumPtr tags;
    ASSERT_EQ(bag->EnumTags(tags.put()), S_OK);
    // Reaching the end exactly is still a success; only a skip past it, 3 of 2 tags below, gives
    // S_FALSE.
    EXPECT_EQ(tags->Skip(2), S_OK);
    EXPECT_TRUE(drain(tags.get()).empty());
    ASSERT_EQ(tags->Reset(), S_OK);
    EXPECT_EQ(tags->Skip(3), S_FALSE);
}

TEST_F(EnumerationTest, CloneContinuesFromTheSourcePositionAndOutlivesTheSourceAndBag) {
    BagPtr bag = newBag();
    for (ULONG tag : {10u, 20u, 30u})
        ASSERT_EQ(bag->SetLong(tag, 1), S_OK);
    TagEnumPtr tags, clone;
    ASSERT_EQ(bag->EnumTags(tags.put()), S_OK);
    ASSERT_EQ(tags->Skip(1), S_OK);
    ASSERT_EQ(tags->Clone(clone.put()), S_OK);
    ULONG tag = 0;
    ASSERT_EQ(tags->Next(1, &tag, nullptr), S_OK); // moves the source only
    EXPECT_EQ(tag, 20u);
    tags.reset();
    bag.reset();
    // The clone has to keep the snapshot alive by itself, since both the enumerator and the bag
    // are released by now.
    EXPECT_EQ(drain(clone.get()), (std::vector<ULONG>{20, 30}));
}

} // namespace
} // namespace bagtest
