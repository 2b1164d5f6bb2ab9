/*
 * Checks what a property bag takes over from another bag through CopyFrom and what its Clone hands
 * on. Most tests fill a FakeBag with typed entries or a fault, copy it into the destination made
 * in SetUp, and read the outcome back through the getters, tagsOf and changedTagsOf. Values and
 * change marks are checked apart, because CopyFrom brings the source's marks along while a clone
 * starts with none. After each test the source must be down to its one original reference.
 */
#include <cstring>

#include "BagTestSupport.h"
#include "support/FakeBag.h"

namespace bagtest {

using testbags::FakeBag;
namespace {

using zu::com::CZUComPtr;
using Bag = zu::com::CZUComObject<zu::propertybag::CkxDynamicPropertyBag>;

constexpr GUID kSomeGuid = {0x01234567, 0x89AB, 0xCDEF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
// From 1904 to 2020 are 116 years with 29 leap days: 42369 days of 86400 seconds.
constexpr int64_t k2020InSeconds = 3660681600; // 2020-01-01 00:00:00 UTC, counted from 1904
// Differs from the statuses the bag itself gives in these tests, so seeing it come back proves
// that the source's own status was passed on.
constexpr HRESULT kHostFailure = HRESULT(0x80040999);

class CopyTest : public BagTest {
protected:
    void SetUp() override {
        BagTest::SetUp();
        destination = CZUComPtr<Bag>::attach(zu::propertybag::createBag());
        source = FakeBag::create();
    }
    // The count is checked before the destination is let go, so a reference that the destination
    // still held would show as 2. The source is a raw pointer and has to be released by hand.
    void TearDown() override {
        EXPECT_EQ(source->references(), 1u) << "the copy kept a reference to its source";
        source->Release();
        destination.reset();
        BagTest::TearDown();
    }

    // Returns the entry so that the caller can fill in the field that matches the type; putting
    // the same tag again keeps the entry and changes its type.
    FakeBag::Entry &put(ULONG tag, ULONG type) {
        FakeBag::Entry &entry = source->entries[tag];
        entry.type = type;
        return entry;
    }
    // One tag for each type, and a second string that is null, since a null string must stay
    // distinct from a missing tag.
    void putEveryType() {
        put(1, kxSysTypeBool).number = 1;
        put(2, kxSysTypeLong).number = -5;
        // The field takes a LONG, so the largest ULONG goes in as -1 and has to come back as
        // 0xFFFFFFFF.
        put(3, kxSysTypeULong).number = LONG(0xFFFFFFFFu);
        put(4, kxSysTypeDouble).real = -0.0;
        put(5, kxSysTypeGuid).guid = kSomeGuid;
        put(6, kxSysTypeString).text = u"Varnholt";
        put(7, kxSysTypeString).nullText = true;
        FakeBag::Entry &stamp = put(8, kxSysTypeTimestamp);
        // The highest and the lowest bit of the fraction are set, so a detour through a double,
        // with its 53 bits, would lose the last one. The fields below name the same moment in
        // whole seconds.
        stamp.stamp = {0x8000000000000001ull, k2020InSeconds + 5};
        stamp.fields = {2020, 1, 1, 0, 0, 5};
    }

    CZUComPtr<Bag> destination;
    FakeBag *source = nullptr;
};

TEST_F(CopyTest, NullSourceIsRefused) { EXPECT_EQ(destination->CopyFrom(nullptr), E_POINTER); }

TEST_F(CopyTest, EmptySourceEmptiesTheDestination) {
    // Gives the destination a value and a mark beforehand, so that the empty result proves both
    // were removed.
    ASSERT_EQ(destination->SetLong(3, 3), S_OK);
    EXPECT_EQ(destination->CopyFrom(source), S_OK);
    EXPECT_TRUE(tagsOf(destination.get()).empty());
    EXPECT_TRUE(changedTagsOf(destination.get()).empty());
}

TEST_F(CopyTest, SourceWhoseEnumTagsGivesNoEnumeratorCountsAsEmpty) {
    putEveryType();
    // The source has eight entries but hands out no enumerator; the copy still succeeds and still
    // empties the destination.
    source->nullTagEnumerator = true;
    ASSERT_EQ(destination->SetLong(3, 3), S_OK);
    EXPECT_EQ(destination->CopyFrom(source), S_OK);
    EXPECT_TRUE(tagsOf(destination.get()).empty());
}

TEST_F(CopyTest, EveryTypeCopiesAndTheChangeSetComesFromTheSource) {
    putEveryType();
    // Tag 9 has no value in the source, yet its mark is taken over. The tags that were just
    // written, apart from 4, end up unmarked: the source's set replaces the marks that writing
    // would leave.
    source->changed = {4, 9};
    ASSERT_EQ(destination->CopyFrom(source), S_OK);

    EXPECT_EQ(tagsOf(destination.get()), (std::vector<ULONG>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(changedTagsOf(destination.get()), (std::vector<ULONG>{4, 9}));
    BOOL flag = 0;
    LONG number = 0;
    ULONG unsignedNumber = 0;
    double real = 1;
    GUID guid{};
    kxSysAttrTimestampUTC stamp{};
    EXPECT_EQ(destination->GetBool(1, &flag), S_OK);
    EXPECT_EQ(flag, TRUE);
    EXPECT_EQ(destination->GetLong(2, &number), S_OK);
    EXPECT_EQ(number, -5);
    EXPECT_EQ(destination->GetULong(3, &unsignedNumber), S_OK);
    EXPECT_EQ(unsignedNumber, 0xFFFFFFFFu);
    EXPECT_EQ(destination->GetDouble(4, &real), S_OK);
    // Compared by bits, because -0.0 equals 0.0 under the ordinary comparison.
    EXPECT_TRUE(sameBits(real, -0.0));
    EXPECT_EQ(destination->GetGUID(5, &guid), S_OK);
    EXPECT_EQ(memcmp(&guid, &kSomeGuid, sizeof guid), 0);
    BSTR text = nullptr;
    EXPECT_EQ(destination->GetString(6, &text), S_OK);
    EXPECT_EQ(textOf(text), u"Varnholt");
    SysFreeString(text);
    // Preset to an address that is no string, so a null afterwards can only have been written by
    // GetString. It must not be freed.
    text = reinterpret_cast<BSTR>(&text);
    EXPECT_EQ(destination->GetString(7, &text), S_OK);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(destination->GetTimestamp(8, &stamp), S_OK);
    EXPECT_EQ(stamp.fraction, 0x8000000000000001ull); // full precision through GetTimestamp
    EXPECT_EQ(stamp.seconds, k2020InSeconds + 5);
}

TEST_F(CopyTest, OlderSourceGivesWholeSecondTimestampsAndNoChangeSet) {
    // A source of this kind is read through its date fields: the fraction is lost, and its change
    // set is not taken over although it has one.
    source->answersPrecise = false;
    source->changed = {1};
    FakeBag::Entry &plain = put(1, kxSysTypeTimestamp);
    plain.stamp = {0x8000000000000000ull, k2020InSeconds + 5};
    plain.fields = {2020, 1, 1, 0, 0, 5};
    // Fields of -1 stand for no date and give 0. The start of 1970 gives 0 as well, not the
    // 2082844800 seconds that separate it from 1904.
    put(2, kxSysTypeTimestamp).fields = {-1, -1, -1, -1, -1, -1};
    put(3, kxSysTypeTimestamp).fields = {1970, 1, 1, 0, 0, 0};
    ASSERT_EQ(destination->CopyFrom(source), S_OK);

    const int64_t expected[] = {k2020InSeconds + 5, 0, 0};
    for (ULONG tag = 1; tag <= 3; ++tag) {
        kxSysAttrTimestampUTC stamp{1, 1};
        ASSERT_EQ(destination->GetTimestamp(tag, &stamp), S_OK);
        EXPECT_EQ(stamp.fraction, 0u) << tag;
        EXPECT_EQ(stamp.seconds, expected[tag - 1]) << tag;
    }
    EXPECT_TRUE(changedTagsOf(destination.get()).empty());
}

// The copy ends at the first failure; what was copied before it stays.
TEST_F(CopyTest, FailuresEndTheCopyWithTheirStatus) {
    struct Case {
        const char *name;
        void (*spoil)(FakeBag &);
        HRESULT expected;
    };
    // Each fault strikes at the third of four tags, so 1 and 2 are copied and 4 is never reached.
    // Only the failing getter's status is passed through; the other faults give E_FAIL.
    const Case cases[] = {
        {"unknown type code 8", [](FakeBag &s) { s.reportedType[3] = 8; }, E_FAIL},
        {"type code 0", [](FakeBag &s) { s.reportedType[3] = 0; }, E_FAIL},
        {"failing getter", [](FakeBag &s) { s.getterFails[3] = kHostFailure; }, kHostFailure},
        {"failing Next", [](FakeBag &s) { s.nextFailsAfter = 2; }, E_FAIL},
    };
    for (const Case &c : cases) {
        FakeBag *spoilt = FakeBag::create();
        for (ULONG tag : {1u, 2u, 3u, 4u}) {
            spoilt->entries[tag].type = kxSysTypeLong;
            spoilt->entries[tag].number = LONG(tag);
        }
        c.spoil(*spoilt);
        EXPECT_EQ(destination->CopyFrom(spoilt), c.expected) << c.name;
        EXPECT_EQ(tagsOf(destination.get()), (std::vector<ULONG>{1, 2})) << c.name;
        // A count of 0 shows that the copy let go of the source on its failure path too.
        EXPECT_EQ(spoilt->Release(), 0u) << c.name;
    }
}

TEST_F(CopyTest, ChangeSetOfABagOfThisSystemCopiesAndItsCloneStartsWithNone) {
    auto own = CZUComPtr<Bag>::attach(zu::propertybag::createBag());
    for (ULONG tag : {2u, 4u, 9u})
        ASSERT_EQ(own->SetLong(tag, LONG(tag)), S_OK);
    // Setting the values marked all three tags, so the marks are cleared before 4 and 9 are marked
    // on purpose.
    ASSERT_EQ(own->ClearChanges(), S_OK);
    ASSERT_EQ(own->MarkChanged(4), S_OK);
    ASSERT_EQ(own->MarkChanged(9), S_OK);

    ASSERT_EQ(destination->CopyFrom(own.get()), S_OK);
    EXPECT_EQ(tagsOf(destination.get()), (std::vector<ULONG>{2, 4, 9}));
    EXPECT_EQ(changedTagsOf(destination.get()), (std::vector<ULONG>{4, 9}));

    CZUComPtr<IkxSysPropertyBag> clone;
    ASSERT_EQ(destination->Clone(clone.put()), S_OK);
    CZUComPtr<IkxSysPropertyBag2> clone2;
    // Clone hands out the basic interface, and the change set is read through the second one.
    ASSERT_EQ(clone->QueryInterface(IID_IkxSysPropertyBag2, clone2.putVoid()), S_OK);
    EXPECT_EQ(tagsOf(clone.get()), (std::vector<ULONG>{2, 4, 9}));
    EXPECT_TRUE(changedTagsOf(clone2.get()).empty());
    EXPECT_EQ(changedTagsOf(destination.get()), (std::vector<ULONG>{4, 9})); // the source keeps its own
}

TEST_F(CopyTest, CloneHoldsEveryValueAndLivesOnIndependently) {
    putEveryType();
    ASSERT_EQ(destination->CopyFrom(source), S_OK);
    CZUComPtr<IkxSysPropertyBag> clone;
    ASSERT_EQ(destination->Clone(clone.put()), S_OK);
    // Changes two values and then destroys the original, so a clone that shared storage with it
    // would show the new values or read freed memory.
    ASSERT_EQ(destination->SetLong(2, 99), S_OK);
    ASSERT_EQ(destination->SetString(6, BAG_TEXT("changed")), S_OK);
    destination.reset();

    EXPECT_EQ(tagsOf(clone.get()), (std::vector<ULONG>{1, 2, 3, 4, 5, 6, 7, 8}));
    for (ULONG tag = 1; tag <= 8; ++tag) {
        ULONG type = 0;
        ASSERT_EQ(clone->GetType(tag, &type), S_OK);
        EXPECT_EQ(type, source->entries[tag].type) << tag;
    }
    LONG number = 0;
    EXPECT_EQ(clone->GetLong(2, &number), S_OK);
    EXPECT_EQ(number, -5);
    BSTR text = nullptr;
    EXPECT_EQ(clone->GetString(6, &text), S_OK);
    EXPECT_EQ(textOf(text), u"Varnholt");
    SysFreeString(text);
    text = reinterpret_cast<BSTR>(&text);
    EXPECT_EQ(clone->GetString(7, &text), S_OK);
    EXPECT_EQ(text, nullptr);
    double real = 1;
    EXPECT_EQ(clone->GetDouble(4, &real), S_OK);
    EXPECT_TRUE(sameBits(real, -0.0));
    CZUComPtr<IkxSysPropertyBag3> precise;
    ASSERT_EQ(clone->QueryInterface(IID_IkxSysPropertyBag3, precise.putVoid()), S_OK);
    kxSysAttrTimestampUTC stamp{};
    EXPECT_EQ(precise->GetTimestamp(8, &stamp), S_OK);
    EXPECT_EQ(stamp.fraction, 0x8000000000000001ull);
    EXPECT_EQ(stamp.seconds, k2020InSeconds + 5);
}

} // namespace
} // namespace bagtest
