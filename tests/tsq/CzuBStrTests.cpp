// Ownership of system strings.
#include <gtest/gtest.h>

#include <winapi.h>

#include "support/WideText.h"
#include "tsq/CzuBStr.h"


namespace {

WideText textOf(BSTR s) { return WideText(s, SysStringLen(s)); }

} // namespace

TEST(CzuBStr, NullStaysNull) {
    EXPECT_TRUE(CzuBStr().isNull());
    // The flag chooses between copying (false) and taking over (true); null gives a null object
    // either way.
    EXPECT_TRUE(CzuBStr(nullptr, false).isNull());
    EXPECT_TRUE(CzuBStr(nullptr, true).isNull());
    EXPECT_EQ(CzuBStr().detach(), nullptr);
    const CzuBStr empty;
    const CzuBStr copy(empty);
    EXPECT_TRUE(copy.isNull());
}

TEST(CzuBStr, CopiesOrAttaches) {
    const WideText text = wide("item");
    const CzuBStr copied(text.c_str(), false);
    ASSERT_FALSE(copied.isNull());
    EXPECT_NE(copied.get(), text.c_str());
    EXPECT_EQ(textOf(copied.get()), text);

    BSTR owned = SysAllocString(text.c_str());
    // From here the object owns the string, so freeing `owned` in the test as well would free it
    // twice.
    const CzuBStr attached(owned, true); // frees it at the end
    EXPECT_EQ(attached.get(), owned);
}

TEST(CzuBStr, CopiesAndAssignmentsHoldTheirOwnString) {
    const WideText text = wide("0000002a");
    CzuBStr original(text.c_str(), false);
    const CzuBStr copy(original);
    // Each object frees its own string, so a copy must have a different pointer with equal text.
    EXPECT_NE(copy.get(), original.get());
    EXPECT_EQ(textOf(copy.get()), text);

    CzuBStr assigned(wide("old").c_str(), false);
    assigned = original;
    EXPECT_NE(assigned.get(), original.get());
    EXPECT_EQ(textOf(assigned.get()), text);

    const BSTR before = assigned.get();
    // Self-assignment must keep the very same string; freeing the old one before copying would
    // read freed memory.
    assigned = assigned;
    EXPECT_EQ(assigned.get(), before);

    assigned = CzuBStr();
    EXPECT_TRUE(assigned.isNull());
}

TEST(CzuBStr, DetachHandsOverAndReceiveFillsANullObject) {
    CzuBStr s(wide("name").c_str(), false);
    // After detach the test owns the string, until put() below hands it to `filled`, which then
    // frees it.
    BSTR handed = s.detach();
    EXPECT_TRUE(s.isNull());
    ASSERT_NE(handed, nullptr);
    EXPECT_EQ(textOf(handed), wide("name"));

    CzuBStr filled;
    *filled.put() = handed; // as a callee returning a string would
    EXPECT_EQ(filled.get(), handed);
}

TEST(CzuBStr, AssignCopiesBetweenNullAndTextsOfAnyLength) {
    CzuBStr s;
    // The lengths grow and shrink, so each round must replace the previous text completely and
    // hold its own copy.
    const WideText texts[] = {wide("first"), wide("a much longer second text"), wide(""), wide("end")};
    for (const WideText &text : texts) {
        ASSERT_TRUE(s.assign(text.c_str()));
        ASSERT_FALSE(s.isNull());
        EXPECT_NE(s.get(), text.c_str());
        EXPECT_EQ(textOf(s.get()), text);
    }
    ASSERT_TRUE(s.assign(nullptr));
    EXPECT_TRUE(s.isNull());
}
