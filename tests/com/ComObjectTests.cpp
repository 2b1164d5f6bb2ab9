/*
 * Exercises reference counting, interface lookup and creation through the sample object. Create
 * yields an object with count 0 or a failure status, while createReferenced yields one with count
 * 1 or throws the status. The fixture takes baselines of runtime blocks and live objects before a
 * test and compares them afterwards, so a test must release what it creates. SampleControl is
 * shared static state that sets what the constructor throws and counts destructions, hence its
 * reset in SetUp.
 */
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "SampleObject.h"
#include "com/ComCreate.h"
#include "com/LiveObjects.h"
#include "vornSim.h"

using namespace zu::com;

namespace {

class ComObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The simulator is reset before the baselines are read, since they must describe the state
        // the test starts from.
        vornSimReset();
        SampleControl::throwKind = 0;
        SampleControl::destroyed = 0;
        blocksAtStart_ = vornSimLiveBlocks();
        objectsAtStart_ = liveObjectCount();
    }
    void TearDown() override {
        // Disarms failures first, then checks for leaks: a missed Release shows up here even if
        // the test's own expectations held.
        vornSimFailAllocations(0, 0);
        SampleControl::throwKind = 0;
        EXPECT_EQ(vornSimLiveBlocks(), blocksAtStart_);
        EXPECT_EQ(liveObjectCount(), objectsAtStart_);
    }

    // The result carries no reference yet, so the caller needs an AddRef before the Release that
    // destroys it.
    SampleObject *created() {
        SampleObject *object = nullptr;
        EXPECT_EQ(SampleObject::Create(&object), S_OK);
        return object;
    }

    uint32_t blocksAtStart_ = 0;
    uint32_t objectsAtStart_ = 0;
};

TEST_F(ComObjectTest, CountsFromZeroAndLastReleaseDestroysInRuntimeMemory) {
    SampleObject *object = created();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->refCount(), 0u);
    EXPECT_EQ(vornSimLiveBlocks(), blocksAtStart_ + 1);
    EXPECT_EQ(liveObjectCount(), objectsAtStart_ + 1);

    EXPECT_EQ(object->AddRef(), 1u);
    EXPECT_EQ(object->AddRef(), 2u);
    // Going from 2 to 1 must leave the object alive; only the step to 0 destroys it.
    EXPECT_EQ(object->Release(), 1u);
    EXPECT_EQ(SampleControl::destroyed, 0);
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(SampleControl::destroyed, 1);
}

TEST_F(ComObjectTest, TableListsEveryInterfaceThenTheEndMarker) {
    const auto &table = Sample::Interfaces::table;
    ASSERT_EQ(table.size(), 4u);
    const IID *expected[] = {&kSampleMoreId, &kSampleBaseId, &kSampleOtherId};
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(sameIdentifier(*table[i].iid, *expected[i])) << i;
        EXPECT_EQ(table[i].position, i);
        EXPECT_EQ(table[i].kind, kPlainEntry);
    }
    EXPECT_EQ(table[3].kind, kEndOfTable);
}

TEST_F(ComObjectTest, QueryInterfaceGivesThePointerOfEachEntryWithAReference) {
    SampleObject *object = createReferenced<Sample>();
    // The two casts select different base subobjects, so the addresses differ although the object
    // is the same.
    IUnknown *primary = static_cast<ISampleMore *>(object);
    IUnknown *second = static_cast<ISampleOther *>(object);
    ASSERT_NE(primary, second);

    struct Case {
        const IID *iid;
        IUnknown *answer;
    } cases[] = {{&interfaceId<IUnknown>(), primary},
                 {&kSampleMoreId, primary},
                 {&kSampleBaseId, primary},
                 {&kSampleOtherId, second}};
    // IUnknown must give the primary pointer, because COM identity is compared through it. The
    // base interface shares that pointer, and only the other interface gets the second one.
    for (const Case &c : cases) {
        void *out = nullptr;
        EXPECT_EQ(object->QueryInterface(*c.iid, &out), S_OK);
        EXPECT_EQ(out, c.answer);
        // One reference from createReferenced and one from the query; the Release below brings the
        // count back to 1 for the next case.
        EXPECT_EQ(object->refCount(), 2u);
        static_cast<IUnknown *>(out)->Release();
    }
    // The second pointer forwards to the same object and the same count.
    void *unknown = nullptr;
    EXPECT_EQ(second->QueryInterface(interfaceId<IUnknown>(), &unknown), S_OK);
    EXPECT_EQ(unknown, primary);
    EXPECT_EQ(static_cast<ISampleOther *>(object)->Other(), 3u);
    // The object holds 2 references here, its own and that of unknown, so this AddRef gives 3. The
    // releases then go 2, 1, 0.
    EXPECT_EQ(second->AddRef(), 3u);
    EXPECT_EQ(second->Release(), 2u);
    static_cast<IUnknown *>(unknown)->Release();
    EXPECT_EQ(object->Release(), 0u);
}

TEST_F(ComObjectTest, QueryInterfaceRefusesUnknownIdentifiersAndNullOut) {
    SampleObject *object = createReferenced<Sample>();
    // Starts as a non-null value so that the check for null proves the failed query cleared it.
    void *out = reinterpret_cast<void *>(&out);
    EXPECT_EQ(object->QueryInterface(kNearlyOtherId, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(object->QueryInterface(IID_IkxSysExpert, &out), E_NOINTERFACE);
    EXPECT_EQ(object->QueryInterface(kSampleBaseId, nullptr), E_POINTER);
    EXPECT_EQ(object->refCount(), 1u);
    object->Release();
}

TEST_F(ComObjectTest, CreateAnswersOutOfMemoryWhenStorageIsRefused) {
    vornSimFailAllocations(0, 1);
    // A non-null start value, never dereferenced, shows that Create itself writes null on failure.
    SampleObject *object = reinterpret_cast<SampleObject *>(this);
    EXPECT_EQ(SampleObject::Create(&object), E_OUTOFMEMORY);
    EXPECT_EQ(object, nullptr);
}

TEST_F(ComObjectTest, CreateReturnsTheStorageWhateverTheConstructorThrows) {
    // Three kinds of constructor exception must all end in the same status, with the storage given
    // back.
    for (int kind : {1, 2, 3}) {
        SampleControl::throwKind = kind;
        SampleObject *object = reinterpret_cast<SampleObject *>(this);
        EXPECT_EQ(SampleObject::Create(&object), E_OUTOFMEMORY) << kind;
        EXPECT_EQ(object, nullptr);
        EXPECT_EQ(vornSimLiveBlocks(), blocksAtStart_) << kind;
    }
    // C++ runs no destructor for an object whose constructor threw, so the count stays 0.
    EXPECT_EQ(SampleControl::destroyed, 0);
}

TEST_F(ComObjectTest, CreateReferencedThrowsTheCreationStatus) {
    vornSimFailAllocations(0, 1);
    try {
        createReferenced<Sample>();
        FAIL() << "no status thrown";
    } catch (HRESULT status) {
        EXPECT_EQ(status, E_OUTOFMEMORY);
    }
}

TEST_F(ComObjectTest, CountsStayExactUnderConcurrentAddRefAndRelease) {
    SampleObject *object = createReferenced<Sample>();
    constexpr int kThreads = 4, kRounds = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([object, t] {
            // Odd threads count through the second interface and even ones through the first, so
            // both paths must reach one shared atomic count.
            IUnknown *pointer = t % 2 ? static_cast<IUnknown *>(static_cast<ISampleOther *>(object))
                                      : static_cast<IUnknown *>(static_cast<ISampleMore *>(object));
            for (int i = 0; i < kRounds; ++i) {
                pointer->AddRef();
                pointer->Release();
            }
        });
    for (std::thread &thread : threads)
        thread.join();
    // The 80000 AddRef and Release pairs cancel out. The creating reference is held throughout, so
    // no Release in a thread can reach 0 and destroy the object early.
    EXPECT_EQ(object->refCount(), 1u);
    EXPECT_EQ(SampleControl::destroyed, 0);
    object->Release();
    EXPECT_EQ(SampleControl::destroyed, 1);
}

} // namespace
