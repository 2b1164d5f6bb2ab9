/*
 * Checks the reference counting of CZUComPtr on a real object whose count can be read between
 * steps. The fixture creates one Sample and holds a single reference to it, and the tests wrap the
 * same object in smart pointers and compare refCount() as these are copied, moved, refilled and
 * destroyed. A test may give the fixture's reference away, and SampleControl::destroyed then tells
 * TearDown that nothing is left to release.
 */
#include <gtest/gtest.h>

#include "SampleObject.h"
#include "com/CZUComPtr.h"
#include "com/ComCreate.h"
#include "vornSim.h"

using namespace zu::com;

namespace {

class ComPtrTest : public ::testing::Test {
protected:
    void SetUp() override {
        SampleControl::destroyed = 0;
        object_ = createReferenced<Sample>();
    }
    void TearDown() override {
        // The attach test hands the fixture's reference over and the object dies with it, so a
        // Release here would touch freed memory.
        if (SampleControl::destroyed == 0)
            object_->Release();
    }
    ISampleMore *raw() { return object_; }
    SampleObject *object_ = nullptr;
};

TEST_F(ComPtrTest, ConstructingFromRawAddsAReferenceAndAttachTakesOneOver) {
    {
        CZUComPtr<ISampleMore> shared(raw());
        EXPECT_EQ(object_->refCount(), 2u);
        CZUComPtr<ISampleMore> copy = shared;
        EXPECT_EQ(object_->refCount(), 3u);
        CZUComPtr<ISampleMore> moved = std::move(copy);
        EXPECT_EQ(copy.get(), nullptr);
        EXPECT_EQ(object_->refCount(), 3u);
    }
    EXPECT_EQ(object_->refCount(), 1u);
    {
        // attach adds no reference: the count stays 1, and closing this scope destroys the object.
        CZUComPtr<ISampleMore> owner = CZUComPtr<ISampleMore>::attach(raw());
        EXPECT_EQ(object_->refCount(), 1u);
        EXPECT_EQ(owner->Pong(), 2u);
    }
    EXPECT_EQ(SampleControl::destroyed, 1);
}

TEST_F(ComPtrTest, DetachHandsTheReferenceOutWithoutReleasing) {
    CZUComPtr<ISampleMore> owner(raw());
    ISampleMore *handed = owner.detach();
    EXPECT_EQ(owner.get(), nullptr);
    EXPECT_EQ(handed, raw());
    EXPECT_EQ(object_->refCount(), 2u);
    handed->Release();
}

TEST_F(ComPtrTest, ReceiveDropsAHeldReferenceAndKeepsTheDeliveredOne) {
    CZUComPtr<ISampleOther> other(static_cast<ISampleOther *>(object_));
    EXPECT_EQ(object_->refCount(), 2u);
    // putVoid() releases the held reference before the call, 2 to 1, and the query adds one, 1 to
    // 2. The fixture's reference keeps the object alive in between.
    EXPECT_EQ(object_->QueryInterface(kSampleOtherId, other.putVoid()), S_OK);
    EXPECT_EQ(object_->refCount(), 2u); // old one dropped, new one held
    EXPECT_EQ(other->Other(), 3u);
    other.reset();
    EXPECT_EQ(object_->refCount(), 1u);
    EXPECT_FALSE(other);
}

TEST_F(ComPtrTest, AsAsksTheObjectForAnotherInterfaceWithAReferenceOfItsOwn) {
    const CZUComPtr<ISampleMore> more(raw());
    {
        const CZUComPtr<ISampleOther> other = more.as<ISampleOther>();
        ASSERT_TRUE(other);
        EXPECT_EQ(other->Other(), 3u);
        EXPECT_EQ(object_->refCount(), 3u);
    }
    EXPECT_EQ(object_->refCount(), 2u);
    EXPECT_FALSE(more.as<IkxSysExpert>()) << "an interface it does not answer";
    EXPECT_EQ(object_->refCount(), 2u);
    EXPECT_FALSE(CZUComPtr<ISampleMore>().as<ISampleOther>()) << "a null pointer answers null";
}

} // namespace
