/*
 * Checks the COM basics of a bag: it starts with one reference, is destroyed by the last Release,
 * and answers each of its interface identifiers with the same pointer.
 */
#include "BagTestSupport.h"

namespace bagtest {
namespace {

using InterfaceTest = BagTest;

TEST_F(InterfaceTest, NewBagHasOneReferenceAndItsLastReleaseDestroysIt) {
    const uint32_t before = zu::com::liveObjectCount();
    auto *bag = zu::propertybag::createBag();
    EXPECT_EQ(bag->refCount(), 1u);
    EXPECT_EQ(zu::com::liveObjectCount(), before + 1);
    EXPECT_EQ(bag->Release(), 0u);
    EXPECT_EQ(zu::com::liveObjectCount(), before);
}

TEST_F(InterfaceTest, EveryBagIdentifierAndIUnknownAnswerOnePointer) {
    BagPtr bag = newBag();
    for (const IID *iid : {&IID_IUnknown, &IID_IkxSysPropertyBag4, &IID_IkxSysPropertyBag3, &IID_IkxSysPropertyBag2,
                           &IID_IkxSysPropertyBag}) {
        void *answer = nullptr;
        ASSERT_EQ(bag->QueryInterface(*iid, &answer), S_OK);
        EXPECT_EQ(answer, static_cast<void *>(bag.get()));
        // A successful QueryInterface adds a reference that the caller has to return.
        static_cast<IUnknown *>(answer)->Release();
    }
    // Non-null at first, so a refusal has to clear it.
    void *answer = &answer;
    EXPECT_EQ(bag->QueryInterface(IID_IkxSysEnumPropertyTag, &answer), E_NOINTERFACE);
    EXPECT_EQ(answer, nullptr);
}

} // namespace
} // namespace bagtest
