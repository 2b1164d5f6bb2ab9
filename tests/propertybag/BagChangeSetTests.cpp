/*
 * Exercises the change set a property bag keeps beside its values. Every successful set marks its
 * tag, even when the value stays the same; ClearChanges and ClearChanged drop marks and leave the
 * values alone, while Remove and Clear drop both. S_FALSE means there was no mark to drop, and
 * KXSYS_E_NO_TAG that the bag does not hold the tag.
 */
#include "BagTestSupport.h"

namespace bagtest {
namespace {

using ChangeSetTest = BagTest;

TEST_F(ChangeSetTest, SettingTheSameValueAgainMarksTheTag) {
    BagPtr bag = newBag();
    ASSERT_EQ(bag->SetBool(5, TRUE), S_OK);
    ASSERT_EQ(bag->SetString(6, BAG_TEXT("same")), S_OK);
    ASSERT_EQ(bag->ClearChanges(), S_OK);
    EXPECT_EQ(bag->SetBool(5, TRUE), S_OK);
    EXPECT_EQ(bag->SetString(6, BAG_TEXT("same")), S_OK);
    EXPECT_EQ(changedTagsOf(bag.get()), (std::vector<ULONG>{5, 6}));
}

TEST_F(ChangeSetTest, ClearChangesTwice) {
    BagPtr bag = newBag();
    ASSERT_EQ(bag->SetLong(1, 1), S_OK);
    EXPECT_EQ(bag->ClearChanges(), S_OK);
    EXPECT_EQ(bag->ClearChanges(), S_FALSE);
    EXPECT_EQ(bag->HasTag(1), S_OK); // values stay
}

TEST_F(ChangeSetTest, RemoveAndClearTakeTagsOutOfTheChangeSetToo) {
    BagPtr bag = newBag();
    for (ULONG tag : {1u, 2u, 3u})
        ASSERT_EQ(bag->SetULong(tag, tag), S_OK);
    EXPECT_EQ(bag->Remove(2), S_OK);
    EXPECT_EQ(bag->HasTag(2), S_FALSE);
    EXPECT_EQ(changedTagsOf(bag.get()), (std::vector<ULONG>{1, 3}));
    EXPECT_EQ(bag->Remove(2), KXSYS_E_NO_TAG);

    EXPECT_EQ(bag->Clear(), S_OK);
    EXPECT_TRUE(tagsOf(bag.get()).empty());
    // Tags 1 and 3 were still marked before Clear, so S_FALSE here proves that their marks went
    // with the values.
    EXPECT_EQ(bag->ClearChanges(), S_FALSE);
    // A tag set again after removal is new and marked again.
    ASSERT_EQ(bag->SetLong(2, -2), S_OK);
    EXPECT_EQ(changedTagsOf(bag.get()), std::vector<ULONG>{2});
}

TEST_F(ChangeSetTest, ClearChangedReportsWhetherOthersRemainWithOrWithoutTheFlag) {
    BagPtr bag = newBag();
    ASSERT_EQ(bag->SetLong(1, 1), S_OK);
    ASSERT_EQ(bag->SetLong(2, 2), S_OK);
    // 7 is neither TRUE nor FALSE, so the checks below also prove that the call wrote its answer.
    BOOL others = 7;
    EXPECT_EQ(bag->ClearChanged(1, &others), S_OK);
    EXPECT_EQ(others, TRUE);
    EXPECT_EQ(bag->ClearChanged(1, &others), S_FALSE); // present, but no longer marked
    EXPECT_EQ(others, TRUE);
    EXPECT_EQ(bag->ClearChanged(2, nullptr), S_OK);
    others = 7;
    EXPECT_EQ(bag->ClearChanged(2, &others), S_FALSE);
    // The answer is written even when the call itself had nothing to unmark.
    EXPECT_EQ(others, FALSE);
    EXPECT_EQ(bag->ClearChanged(3, &others), KXSYS_E_NO_TAG);
    EXPECT_EQ(others, FALSE);
    EXPECT_EQ(bag->HasTag(1), S_OK);
    EXPECT_EQ(bag->HasTag(2), S_OK);
}

TEST_F(ChangeSetTest, MarkChangedAddsAPresentTagOnce) {
    BagPtr bag = newBag();
    ASSERT_EQ(bag->SetLong(4, 4), S_OK);
    ASSERT_EQ(bag->SetLong(9, 9), S_OK);
    // Setting the tags marked them; without this the test could not tell what MarkChanged adds.
    ASSERT_EQ(bag->ClearChanges(), S_OK);
    EXPECT_EQ(bag->MarkChanged(9), S_OK);
    EXPECT_EQ(bag->MarkChanged(9), S_OK);
    EXPECT_EQ(bag->MarkChanged(5), KXSYS_E_NO_TAG);
    EXPECT_EQ(changedTagsOf(bag.get()), std::vector<ULONG>{9});
}

} // namespace
} // namespace bagtest
