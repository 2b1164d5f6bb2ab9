// The value classes on their own: the code each instance carries, the dynamic type test the bag
// relies on, and ownership of the string payload.
#include <gtest/gtest.h>

#include <type_traits>

#include "propertybag/CkxTemplatePropertyValue.h"
#include "propertybag/PropertyValueTable.h"
#include "vornSim.h"

#include "BagTestSupport.h"

namespace bagtest {
namespace {

using namespace zu::propertybag;

// Hands the payload over as the bag does: a string given as a named object is adopted.
template <class T> OwnedValue makeValue(T &&payload) {
    return OwnedValue(new CkxTemplatePropertyValue<std::decay_t<T>>(payload));
}

template <class T> bool hasType(const OwnedValue &value) {
    return dynamic_cast<const CkxTemplatePropertyValue<T> *>(value.get()) != nullptr;
}

TEST(PropertyValueTest, EachInstanceCarriesItsCodeAndOnlyItsOwnDynamicType) {
    const uint32_t blocksBefore = vornSimLiveBlocks();
    {
        CzuBStr text(BAG_TEXT("t"), false);
        const OwnedValue values[] = {makeValue(true),        makeValue(LONG(-1)),
                                     makeValue(ULONG(1)),    makeValue(1.0),
                                     makeValue(GUID{}),      makeValue(text),
                                     makeValue(kxSysAttrTimestampUTC{})};
        EXPECT_TRUE(text.isNull()); // the value adopted the string
        const bool expected[7][7] = {{1, 0, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0, 0},
                                     {0, 0, 0, 1, 0, 0, 0}, {0, 0, 0, 0, 1, 0, 0}, {0, 0, 0, 0, 0, 1, 0},
                                     {0, 0, 0, 0, 0, 0, 1}};
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(values[i]->type, uint32_t(i + 1));
            const bool actual[7] = {hasType<bool>(values[i]),   hasType<LONG>(values[i]),
                                    hasType<ULONG>(values[i]),  hasType<double>(values[i]),
                                    hasType<GUID>(values[i]),   hasType<CzuBStr>(values[i]),
                                    hasType<kxSysAttrTimestampUTC>(values[i])};
            for (int j = 0; j < 7; ++j)
                EXPECT_EQ(actual[j], expected[i][j]) << "value of code " << i + 1 << " as instance " << j + 1;
        }
        EXPECT_EQ(vornSimLiveBlocks(), blocksBefore + 7); // values live in runtime memory
    }
    EXPECT_EQ(vornSimLiveBlocks(), blocksBefore);
}

TEST(PropertyValueTest, StringReplacementAdoptsTheNewTextAndNullStaysNull) {
    CzuBStr first(BAG_TEXT("first"), false);
    CkxTemplatePropertyValue<CzuBStr> value(first);
    CzuBStr second(BAG_TEXT("second"), false);
    const BSTR secondText = second.get();
    value.replace(second);
    EXPECT_EQ(value.value.get(), secondText);
    EXPECT_TRUE(second.isNull());
    CzuBStr none;
    value.replace(none);
    EXPECT_TRUE(value.value.isNull());
}

} // namespace
} // namespace bagtest
