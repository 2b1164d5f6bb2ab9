/*
 * Exercises the setters and getters of a property bag one value at a time: what is stored, what
 * comes back, and which status and output a refused call gives. Each test starts with a new bag
 * from the shared fixture, which also checks for leaks afterwards. Output variables are mostly
 * preset to values the call should not produce, so that a write, or the lack of one, can be seen.
 * Where many operations share a rule, they sit in a table of lambdas that capture the bag and the
 * outputs by reference and run in a loop.
 */
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "BagTestSupport.h"

namespace bagtest {
namespace {

using ValueTest = BagTest;

constexpr GUID kSomeGuid = {0x01234567, 0x89AB, 0xCDEF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
// 116 years with 29 leap days are 42369 days, times 86400 seconds gives 3660681600.
constexpr int64_t k2020InSeconds = 3660681600; // 2020-01-01 00:00:00 UTC, counted from 1904
// The fraction counts in units of 2^-64 second, so 2^63 is exactly one half.
constexpr uint64_t kHalfSecond = 0x8000000000000000ull;

// Comparing bytes works because a GUID has no padding: 4 + 2 + 2 + 8 bytes.
bool sameGuid(const GUID &a, const GUID &b) { return memcmp(&a, &b, sizeof a) == 0; }

TEST_F(ValueTest, EachSetterStoresItsTypeCodeAndPayload) {
    BagPtr bag = newBag();
    const kxSysAttrTimestampUTC stamp{0x0123456789ABCDEFull, k2020InSeconds};
    ASSERT_EQ(bag->SetBool(1, TRUE), S_OK);
    // The smallest LONG and the largest ULONG would come back changed if a value were narrowed or
    // passed through the wrong signedness with a range check.
    ASSERT_EQ(bag->SetLong(2, std::numeric_limits<LONG>::min()), S_OK);
    ASSERT_EQ(bag->SetULong(3, 0xFFFFFFFFu), S_OK);
    ASSERT_EQ(bag->SetDouble(4, 2.5), S_OK);
    ASSERT_EQ(bag->SetGUID(5, kSomeGuid), S_OK);
    ASSERT_EQ(bag->SetString(6, BAG_TEXT("Varnholt")), S_OK);
    ASSERT_EQ(bag->SetTimestamp(7, &stamp), S_OK);

    // Every tag above was chosen equal to the code of the type it holds, 1 for BOOL up to 7 for
    // the timestamp, so the tag doubles as the expected type.
    for (ULONG tag = 1; tag <= 7; ++tag) {
        ULONG type = 0;
        EXPECT_EQ(bag->GetType(tag, &type), S_OK);
        EXPECT_EQ(type, tag) << "tag " << tag;
        EXPECT_EQ(bag->HasTag(tag), S_OK);
    }
    BOOL flag = 0;
    LONG number = 0;
    ULONG unsignedNumber = 0;
    double real = 0;
    GUID guid{};
    BSTR text = nullptr;
    kxSysAttrTimestampUTC readStamp{};
    EXPECT_EQ(bag->GetBool(1, &flag), S_OK);
    EXPECT_EQ(flag, TRUE);
    EXPECT_EQ(bag->GetLong(2, &number), S_OK);
    EXPECT_EQ(number, std::numeric_limits<LONG>::min());
    EXPECT_EQ(bag->GetULong(3, &unsignedNumber), S_OK);
    EXPECT_EQ(unsignedNumber, 0xFFFFFFFFu);
    EXPECT_EQ(bag->GetDouble(4, &real), S_OK);
    EXPECT_EQ(real, 2.5);
    EXPECT_EQ(bag->GetGUID(5, &guid), S_OK);
    EXPECT_TRUE(sameGuid(guid, kSomeGuid));
    EXPECT_EQ(bag->GetString(6, &text), S_OK);
    EXPECT_EQ(textOf(text), u"Varnholt");
    // The string handed out belongs to the caller, who has to free it.
    SysFreeString(text);
    EXPECT_EQ(bag->GetTimestamp(7, &readStamp), S_OK);
    EXPECT_EQ(readStamp.fraction, stamp.fraction);
    EXPECT_EQ(readStamp.seconds, stamp.seconds);
}

TEST_F(ValueTest, AnyNonzeroFlagReadsBackAsOne) {
    BagPtr bag = newBag();
    // The flags catch shortcuts: 2 has its lowest bit clear, and the minimum has nothing but its
    // top bit set, so masking with 1 or cutting to a byte would make them 0. The last flag, 0,
    // also shows that a set flag can be cleared again.
    for (BOOL flag : {BOOL(2), BOOL(-1), BOOL(0x7FFFFFFF), std::numeric_limits<BOOL>::min(), BOOL(0)}) {
        ASSERT_EQ(bag->SetBool(1, flag), S_OK);
        // Starting at 7 means that a getter that writes nothing matches neither 0 nor 1.
        BOOL read = 7;
        EXPECT_EQ(bag->GetBool(1, &read), S_OK);
        EXPECT_EQ(read, flag != 0 ? 1 : 0) << flag;
    }
}

TEST_F(ValueTest, DoublesReadBackBitForBit) {
    BagPtr bag = newBag();
    double quietNanWithPayload = 0;
    // All exponent bits and the top mantissa bit are set, which makes a quiet NaN; the low bits
    // 0xABCDEF are a payload that arithmetic or a conversion might drop.
    const uint64_t nanBits = 0x7FF8000000ABCDEFull;
    memcpy(&quietNanWithPayload, &nanBits, sizeof nanBits);
    for (double value : {-0.0, quietNanWithPayload, -std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::denorm_min()}) {
        ASSERT_EQ(bag->SetDouble(4, value), S_OK);
        double read = 1;
        EXPECT_EQ(bag->GetDouble(4, &read), S_OK);
        // With == the NaN would fail even when intact, and -0.0 would pass even if it came back as
        // 0.0.
        EXPECT_TRUE(sameBits(read, value)) << value;
    }
}

TEST_F(ValueTest, StringsKeepTheirOwnCopyAndDistinguishNullFromEmpty) {
    BagPtr bag = newBag();
    OLECHAR text[] = BAG_TEXT("abc");
    ASSERT_EQ(bag->SetString(1, text), S_OK);
    // The caller's buffer changes after the set; reading "abc" below proves that the bag does not
    // point into it.
    text[0] = OLECHAR('x');
    ASSERT_EQ(bag->SetString(2, BAG_TEXT("")), S_OK);
    ASSERT_EQ(bag->SetString(3, nullptr), S_OK);

    BSTR read = nullptr;
    ASSERT_EQ(bag->GetString(1, &read), S_OK);
    EXPECT_EQ(textOf(read), u"abc");
    SysFreeString(read);

    read = nullptr;
    ASSERT_EQ(bag->GetString(2, &read), S_OK);
    // An empty string comes back as a real string of length 0, a null one as a null pointer.
    // textOf gives the same for both, so the pointer is checked here.
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(SysStringLen(read), 0u);
    SysFreeString(read);

    // The address of read is just a handy non-null value, so the null below must come from the
    // getter. It is never followed or freed.
    read = reinterpret_cast<BSTR>(&read);
    EXPECT_EQ(bag->GetString(3, &read), S_OK);
    EXPECT_EQ(read, nullptr);
    ULONG type = 0;
    // A null string still occupies its tag with the string type.
    EXPECT_EQ(bag->GetType(3, &type), S_OK);
    EXPECT_EQ(type, ULONG(kxSysTypeString));

    // Replacing a string in place, longer, shorter, also by null and back.
    for (const OLECHAR *next : {BAG_TEXT("a replacement longer than the first text"), BAG_TEXT("ab")}) {
        ASSERT_EQ(bag->SetString(1, next), S_OK);
        read = nullptr;
        ASSERT_EQ(bag->GetString(1, &read), S_OK);
        EXPECT_EQ(textOf(read), std::u16string(reinterpret_cast<const char16_t *>(next)));
        SysFreeString(read);
    }
    // The two tags cross over: tag 1 goes from text to null, tag 3 from null to text.
    ASSERT_EQ(bag->SetString(1, nullptr), S_OK);
    ASSERT_EQ(bag->SetString(3, BAG_TEXT("later")), S_OK);
    read = nullptr;
    ASSERT_EQ(bag->GetString(3, &read), S_OK);
    EXPECT_EQ(textOf(read), u"later");
    SysFreeString(read);
}

TEST_F(ValueTest, SetterOfAnotherTypeFailsAndLeavesValueAndChangeSet) {
    BagPtr bag = newBag();
    ASSERT_EQ(bag->SetBool(9, TRUE), S_OK);
    // With the set's own mark gone, the final check sees any mark a refused setter would add.
    ASSERT_EQ(bag->ClearChanges(), S_OK);
    const kxSysAttrTimestampUTC stamp{1, 2};
    // The list holds all typed setters except SetBool, which gave tag 9 its type. The literal 5 is
    // valid for each numeric one, so only the type can be the reason for refusal.
    const std::vector<std::function<HRESULT()>> otherSetters = {
        [&] { return bag->SetLong(9, 5); },          [&] { return bag->SetULong(9, 5); },
        [&] { return bag->SetDouble(9, 5); },        [&] { return bag->SetGUID(9, kSomeGuid); },
        [&] { return bag->SetString(9, BAG_TEXT("x")); }, [&] { return bag->SetTimestamp(9, &stamp); },
    };
    for (size_t i = 0; i < otherSetters.size(); ++i)
        EXPECT_EQ(otherSetters[i](), KXSYS_E_WRONG_TYPE) << "setter " << i;
    BOOL flag = 0;
    EXPECT_EQ(bag->GetBool(9, &flag), S_OK);
    EXPECT_EQ(flag, TRUE);
    EXPECT_TRUE(changedTagsOf(bag.get()).empty());
}

TEST_F(ValueTest, GetterOfAnotherTypeFails) {
    BagPtr bag = newBag();
    ASSERT_EQ(bag->SetString(9, BAG_TEXT("text")), S_OK);
    ASSERT_EQ(bag->SetLong(8, 1), S_OK);
    LONG number = 0;
    ULONG unsignedNumber = 0;
    double real = 0;
    GUID guid{};
    BSTR text = nullptr;
    kxSysAttrTimestampUTC stamp{};
    DateTimeFields fields{};
    // GetBool writes 0 even when it refuses, so 5 must not survive. GetString and GetDateTime
    // likewise reset their outputs, to null and to -1.
    BOOL flag = 5;
    EXPECT_EQ(bag->GetBool(9, &flag), KXSYS_E_WRONG_TYPE);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(bag->GetLong(9, &number), KXSYS_E_WRONG_TYPE);
    // Tag 8 holds the LONG 1, which would fit a ULONG; there is no conversion even then.
    EXPECT_EQ(bag->GetULong(8, &unsignedNumber), KXSYS_E_WRONG_TYPE); // signed and unsigned are distinct
    EXPECT_EQ(bag->GetDouble(9, &real), KXSYS_E_WRONG_TYPE);
    EXPECT_EQ(bag->GetGUID(9, &guid), KXSYS_E_WRONG_TYPE);
    EXPECT_EQ(bag->GetString(8, &text), KXSYS_E_WRONG_TYPE);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(bag->GetTimestamp(9, &stamp), KXSYS_E_WRONG_TYPE);
    EXPECT_EQ(bag->GetDateTime(9, &fields), KXSYS_E_WRONG_TYPE);
    EXPECT_EQ(fields.year, -1);
}

// What each operation answers for a tag that is not in the bag, and what it writes then.
TEST_F(ValueTest, AbsentTagOnEveryOperation) {
    BagPtr bag = newBag();
    ASSERT_EQ(bag->SetLong(1, 1), S_OK); // a neighbour, so that the bag is not empty
    const ULONG absent = 2;
    EXPECT_EQ(bag->HasTag(absent), S_FALSE);

    struct Case {
        const char *name;
        std::function<HRESULT()> call;
        std::function<bool()> outputAsSpecified;
    };
    // After a failure GetBool, GetString and GetDateTime have reset their outputs, while GetType,
    // GetLong, GetULong, GetDouble, GetGUID and GetTimestamp leave theirs alone. The value 77
    // tells the two apart.
    ULONG type = 77;
    BOOL flag = 77;
    LONG number = 77;
    ULONG unsignedNumber = 77;
    double real = 77;
    GUID guid = kSomeGuid;
    BSTR text = reinterpret_cast<BSTR>(&text);
    DateTimeFields fields{1, 2, 3, 4, 5, 6};
    kxSysAttrTimestampUTC stamp{77, 77};
    BOOL othersChanged = 77;
    const Case cases[] = {
        {"GetType", [&] { return bag->GetType(absent, &type); }, [&] { return type == 77; }},
        {"GetBool", [&] { return bag->GetBool(absent, &flag); }, [&] { return flag == 0; }},
        {"GetLong", [&] { return bag->GetLong(absent, &number); }, [&] { return number == 77; }},
        {"GetULong", [&] { return bag->GetULong(absent, &unsignedNumber); }, [&] { return unsignedNumber == 77; }},
        {"GetDouble", [&] { return bag->GetDouble(absent, &real); }, [&] { return real == 77; }},
        {"GetGUID", [&] { return bag->GetGUID(absent, &guid); }, [&] { return sameGuid(guid, kSomeGuid); }},
        {"GetString", [&] { return bag->GetString(absent, &text); }, [&] { return text == nullptr; }},
        {"GetDateTime", [&] { return bag->GetDateTime(absent, &fields); },
         [&] {
             // All six fields are compared, since each starts with a different value and a partial
             // reset would leave some of them standing.
             return fields.year == -1 && fields.month == -1 && fields.day == -1 && fields.hour == -1 &&
                    fields.minute == -1 && fields.second == -1;
         }},
        {"GetTimestamp", [&] { return bag->GetTimestamp(absent, &stamp); },
         [&] { return stamp.fraction == 77 && stamp.seconds == 77; }},
        {"Remove", [&] { return bag->Remove(absent); }, [] { return true; }},
        {"MarkChanged", [&] { return bag->MarkChanged(absent); }, [] { return true; }},
        {"ClearChanged", [&] { return bag->ClearChanged(absent, &othersChanged); },
         [&] { return othersChanged == TRUE; }}, // tag 1 is still marked from its set
    };
    for (const Case &c : cases) {
        // The call has to come before the output check, which reads the variables that the call
        // may have written.
        EXPECT_EQ(c.call(), KXSYS_E_NO_TAG) << c.name;
        EXPECT_TRUE(c.outputAsSpecified()) << c.name;
    }
    // Asking for, removing or marking an absent tag must neither create it nor disturb its
    // neighbour.
    EXPECT_EQ(tagsOf(bag.get()), std::vector<ULONG>{1});
    EXPECT_EQ(changedTagsOf(bag.get()), std::vector<ULONG>{1});
}

TEST_F(ValueTest, NullOutPointersAreRefused) {
    BagPtr bag = newBag();
    ASSERT_EQ(bag->SetLong(1, 1), S_OK);
    // Tag 1 holds a LONG, so for most of these getters the type is wrong as well. Expecting
    // E_POINTER fixes the order: the pointer is checked before the type.
    const std::vector<std::function<HRESULT()>> calls = {
        [&] { return bag->GetType(1, nullptr); },      [&] { return bag->GetBool(1, nullptr); },
        [&] { return bag->GetLong(1, nullptr); },      [&] { return bag->GetULong(1, nullptr); },
        [&] { return bag->GetDouble(1, nullptr); },    [&] { return bag->GetGUID(1, nullptr); },
        [&] { return bag->GetString(1, nullptr); },    [&] { return bag->GetDateTime(1, nullptr); },
        [&] { return bag->GetTimestamp(1, nullptr); }, [&] { return bag->SetTimestamp(1, nullptr); },
        [&] { return bag->EnumTags(nullptr); },        [&] { return bag->EnumChangedTags(nullptr); },
        [&] { return bag->Clone(nullptr); },
    };
    for (size_t i = 0; i < calls.size(); ++i)
        EXPECT_EQ(calls[i](), E_POINTER) << "call " << i;
    // SetTimestamp with null was among the calls; the value is still there and still a LONG.
    LONG number = 0;
    EXPECT_EQ(bag->GetLong(1, &number), S_OK);
    EXPECT_EQ(number, 1);
}

TEST_F(ValueTest, SetDateTimeIsNotImplementedAndChangesNothing) {
    BagPtr bag = newBag();
    const DateTimeFields fields{2020, 1, 1, 0, 0, 0};
    EXPECT_EQ(bag->SetDateTime(1, &fields), E_NOTIMPL);
    // The answer is the same for null, so unlike the other calls this one does not check its
    // pointer first.
    EXPECT_EQ(bag->SetDateTime(1, nullptr), E_NOTIMPL);
    EXPECT_EQ(bag->HasTag(1), S_FALSE);
    EXPECT_TRUE(changedTagsOf(bag.get()).empty());
}

TEST_F(ValueTest, ZeroTimestampHasNoCalendarTime) {
    BagPtr bag = newBag();
    const kxSysAttrTimestampUTC zero{0, 0};
    ASSERT_EQ(bag->SetTimestamp(7, &zero), S_OK);
    // The fields start at 0 because the call returns S_OK and only the -1 in every field says that
    // there is no calendar time. A caller has to look at the fields, not just at the status.
    DateTimeFields fields{0, 0, 0, 0, 0, 0};
    EXPECT_EQ(bag->GetDateTime(7, &fields), S_OK);
    EXPECT_EQ(fields.year, -1);
    EXPECT_EQ(fields.month, -1);
    EXPECT_EQ(fields.day, -1);
    EXPECT_EQ(fields.hour, -1);
    EXPECT_EQ(fields.minute, -1);
    EXPECT_EQ(fields.second, -1);
    // Only the calendar form is missing; the raw stamp reads back as the zeros that were stored.
    kxSysAttrTimestampUTC read{1, 1};
    EXPECT_EQ(bag->GetTimestamp(7, &read), S_OK);
    EXPECT_EQ(read.fraction, 0u);
    EXPECT_EQ(read.seconds, 0);
}

// Half a second rounds to the even second (the test runs with TZ=UTC0).
TEST_F(ValueTest, GetDateTimeRoundsHalfSecondsToEven) {
    BagPtr bag = newBag();
    struct Case {
        int64_t seconds;
        uint64_t fraction;
        int32_t expectedSecond;
    };
    // The first two cases are 2.5, which goes down to 2, and 3.5, which goes up to 4. Rounding
    // halves always up would give 3 for the first, cutting off would give 3 for the second. The
    // third is one unit of 2^-64 second below the half.
    const Case cases[] = {
        {k2020InSeconds + 2, kHalfSecond, 2},     // after an even second: stays
        {k2020InSeconds + 3, kHalfSecond, 4},     // after an odd second: next
        {k2020InSeconds + 3, kHalfSecond - 1, 3}, // just under half: stays
    };
    for (const Case &c : cases) {
        // The stamp takes the fraction first, the opposite order of Case.
        const kxSysAttrTimestampUTC stamp{c.fraction, c.seconds};
        ASSERT_EQ(bag->SetTimestamp(7, &stamp), S_OK);
        DateTimeFields fields{};
        ASSERT_EQ(bag->GetDateTime(7, &fields), S_OK);
        EXPECT_EQ(fields.year, 2020);
        EXPECT_EQ(fields.month, 1);
        EXPECT_EQ(fields.day, 1);
        EXPECT_EQ(fields.hour, 0);
        EXPECT_EQ(fields.minute, 0);
        // The label prints the offset from the start of 2020, 2 or 3, instead of the full count of
        // seconds.
        EXPECT_EQ(fields.second, c.expectedSecond) << c.seconds - k2020InSeconds;
    }
}

} // namespace
} // namespace bagtest
