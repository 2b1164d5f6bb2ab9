// How the bag keeps its contents: one block of tags, types, values and marks that grows as tags
// come and closes up as they go, beside the object; and change marks of tags a copy named without
// a value.
#include <string>

#include "BagTestSupport.h"
#include "support/FakeBag.h"

namespace bagtest {

using testbags::FakeBag;
namespace {

using zu::com::CZUComPtr;
using Bag = zu::com::CZUComObject<zu::propertybag::CkxDynamicPropertyBag>;

constexpr ULONG kTypes = 7;

// Tag t holds a value of type 1 + t % 7 made from t, so that any value read back names its tag.
HRESULT setFromTag(IkxSysPropertyBag4 *bag, ULONG tag) {
    const GUID guid = {tag, 1, 2, {3, 4, 5, 6, 7, 8, 9, uint8_t(tag)}};
    const kxSysAttrTimestampUTC stamp{tag * 3ull, -int64_t(tag)};
    const std::u16string text = u"text " + std::u16string(tag % 5, u'x');
    switch (1 + tag % kTypes) {
    case kxSysTypeBool: return bag->SetBool(tag, tag % 2);
    case kxSysTypeLong: return bag->SetLong(tag, -LONG(tag));
    case kxSysTypeULong: return bag->SetULong(tag, tag * 7);
    case kxSysTypeDouble: return bag->SetDouble(tag, tag / 4.0);
    case kxSysTypeGuid: return bag->SetGUID(tag, guid);
    case kxSysTypeString: return bag->SetString(tag, reinterpret_cast<const OLECHAR *>(text.c_str()));
    default: return bag->SetTimestamp(tag, &stamp);
    }
}

void expectValueFromTag(IkxSysPropertyBag4 *bag, ULONG tag) {
    ULONG type = 0;
    ASSERT_EQ(bag->GetType(tag, &type), S_OK) << tag;
    ASSERT_EQ(type, 1 + tag % kTypes) << tag;
    BOOL flag = 0;
    LONG number = 0;
    ULONG unsignedNumber = 0;
    double real = 0;
    GUID guid{};
    BSTR text = nullptr;
    kxSysAttrTimestampUTC stamp{};
    switch (type) {
    case kxSysTypeBool: EXPECT_EQ(bag->GetBool(tag, &flag), S_OK); EXPECT_EQ(flag, BOOL(tag % 2)) << tag; break;
    case kxSysTypeLong: EXPECT_EQ(bag->GetLong(tag, &number), S_OK); EXPECT_EQ(number, -LONG(tag)); break;
    case kxSysTypeULong: EXPECT_EQ(bag->GetULong(tag, &unsignedNumber), S_OK); EXPECT_EQ(unsignedNumber, tag * 7); break;
    case kxSysTypeDouble: EXPECT_EQ(bag->GetDouble(tag, &real), S_OK); EXPECT_EQ(real, tag / 4.0); break;
    case kxSysTypeGuid:
        EXPECT_EQ(bag->GetGUID(tag, &guid), S_OK);
        EXPECT_EQ(guid.Data1, tag);
        EXPECT_EQ(guid.Data4[7], uint8_t(tag));
        break;
    case kxSysTypeString:
        ASSERT_EQ(bag->GetString(tag, &text), S_OK);
        EXPECT_EQ(textOf(text), u"text " + std::u16string(tag % 5, u'x')) << tag;
        SysFreeString(text);
        break;
    default:
        EXPECT_EQ(bag->GetTimestamp(tag, &stamp), S_OK);
        EXPECT_EQ(stamp.fraction, tag * 3ull);
        EXPECT_EQ(stamp.seconds, -int64_t(tag));
    }
}

class StorageTest : public BagTest {};

TEST_F(StorageTest, ValuesOfEveryTypeSurviveGrowthRemovalAndReuse) {
    BagPtr bag = newBag();
    constexpr ULONG kTags = 300;
    for (ULONG i = 0; i < kTags; ++i) // descending tags: every one goes in at the front
        ASSERT_EQ(setFromTag(bag.get(), kTags - i), S_OK);
    for (ULONG i = 0; i < kTags; ++i) { // every third tag, in a scattered order
        const ULONG tag = 1 + (i * 37) % kTags;
        if (tag % 3 == 0) {
            ASSERT_EQ(bag->Remove(tag), S_OK);
        }
    }
    std::vector<ULONG> kept;
    for (ULONG tag = 1; tag <= kTags; ++tag)
        if (tag % 3 != 0)
            kept.push_back(tag);
    EXPECT_EQ(tagsOf(bag.get()), kept);
    for (ULONG tag : kept)
        expectValueFromTag(bag.get(), tag);
    for (ULONG tag = 1; tag <= kTags; ++tag)
        ASSERT_EQ(setFromTag(bag.get(), tag), S_OK);
    for (ULONG tag = 1; tag <= kTags; ++tag)
        expectValueFromTag(bag.get(), tag);
    CZUComPtr<IkxSysPropertyBag> clone;
    ASSERT_EQ(bag->Clone(clone.put()), S_OK);
    BagPtr copy;
    ASSERT_EQ(clone->QueryInterface(IID_IkxSysPropertyBag4, copy.putVoid()), S_OK);
    for (ULONG tag = 1; tag <= kTags; ++tag)
        expectValueFromTag(copy.get(), tag);
}

TEST_F(StorageTest, ABagIsItsObjectAndOneBlockWhateverItHolds) {
    const uint32_t before = vornSimLiveBlocks();
    {
        BagPtr bag = newBag();
        EXPECT_EQ(vornSimLiveBlocks(), before + 1);
        for (ULONG tag = 1; tag <= 50; ++tag)
            ASSERT_EQ(setFromTag(bag.get(), tag), S_OK);
        EXPECT_EQ(vornSimLiveBlocks(), before + 2);
        CZUComPtr<IkxSysPropertyBag> clone;
        ASSERT_EQ(bag->Clone(clone.put()), S_OK);
        EXPECT_EQ(vornSimLiveBlocks(), before + 4);
        ASSERT_EQ(bag->Clear(), S_OK);
        EXPECT_EQ(vornSimLiveBlocks(), before + 3);
    }
    EXPECT_EQ(vornSimLiveBlocks(), before);
}

// A copy takes its source's change set as it is, tags without a value included: those are marks
// only, never tags of the bag.
TEST_F(StorageTest, AMarkWithoutAValueIsNoTag) {
    FakeBag *source = FakeBag::create();
    source->entries[4].type = kxSysTypeLong;
    source->changed = {2, 4, 9};
    auto bag = CZUComPtr<Bag>::attach(zu::propertybag::createBag());
    ASSERT_EQ(bag->CopyFrom(source), S_OK);
    EXPECT_EQ(source->Release(), 0u);

    EXPECT_EQ(tagsOf(bag.get()), std::vector<ULONG>{4});
    EXPECT_EQ(changedTagsOf(bag.get()), (std::vector<ULONG>{2, 4, 9}));
    ULONG type = 0;
    BOOL others = FALSE;
    EXPECT_EQ(bag->HasTag(9), S_FALSE);
    EXPECT_EQ(bag->GetType(9, &type), KXSYS_E_NO_TAG);
    EXPECT_EQ(bag->Remove(9), KXSYS_E_NO_TAG);
    EXPECT_EQ(bag->MarkChanged(9), KXSYS_E_NO_TAG);
    EXPECT_EQ(bag->ClearChanged(9, &others), KXSYS_E_NO_TAG);
    EXPECT_EQ(others, TRUE);

    ASSERT_EQ(bag->SetLong(9, 1), S_OK); // the tag gets a value; its mark stays, once
    EXPECT_EQ(tagsOf(bag.get()), (std::vector<ULONG>{4, 9}));
    EXPECT_EQ(changedTagsOf(bag.get()), (std::vector<ULONG>{2, 4, 9}));
    EXPECT_EQ(bag->ClearChanged(9, &others), S_OK);
    EXPECT_EQ(bag->Remove(4), S_OK);
    EXPECT_EQ(changedTagsOf(bag.get()), std::vector<ULONG>{2});
    EXPECT_EQ(bag->ClearChanges(), S_OK);
    EXPECT_EQ(bag->ClearChanges(), S_FALSE);
    EXPECT_EQ(tagsOf(bag.get()), std::vector<ULONG>{9});
}

} // namespace
} // namespace bagtest
