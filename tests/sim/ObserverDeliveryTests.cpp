/*
 * Checks when, in what order and on which thread the device tree calls its observers. Registration
 * shows the present devices on the calling thread before it returns, while later changes are
 * queued and delivered on one runtime thread. Where the two overlap, an observer must hear of each
 * device once. Unregistering is the other half: once it returns, no further call may arrive, so it
 * has to wait for a delivery in progress, except when the observer itself unregisters from inside
 * its notification.
 */
#include "SimTestSupport.h"

#include <atomic>
#include <set>

namespace {

using simtest::deviceJson;
using simtest::ObserverList;
using simtest::RecordingObserver;
using simtest::ScopedRegistration;
using simtest::SimTest;
using simtest::waitUntil;

TEST_F(SimTest, PresentDevicesAreAnnouncedToNewInsertionObserversBeforeRegistrationReturns) {
    vornSimInsertDevice(deviceJson(1).c_str());
    vornSimInsertDevice(deviceJson(2).c_str());
    vornSimWaitIdle();
    RecordingObserver inserted, removed;
    ScopedRegistration registration(&inserted, &removed);
    ASSERT_EQ(registration.status(), 0);
    const auto seen = inserted.notifications();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].id, 1u);
    EXPECT_EQ(seen[1].id, 2u);
    // The devices already present are announced by the registering thread itself, which is why the
    // count could be read above without a wait.
    EXPECT_EQ(seen[0].thread, std::this_thread::get_id());
    vornSimWaitIdle();
    EXPECT_EQ(inserted.count(), 2u) << "the insertions queued earlier must not be delivered again";
    EXPECT_EQ(removed.count(), 0u);
    EXPECT_EQ(vornSimObserverCount(), 2u);
}

// Registered (here from within a notification, on the runtime thread) while an insertion is still
// queued: the new observer is shown that device at registration and must not hear of it again.
TEST_F(SimTest, AnObserverRegisteredWhileChangesAreQueuedHearsOfEachDeviceOnce) {
    RecordingObserver first, late, removed;
    ObserverList lateList(&late, &removed);
    first.onNotify = [&](vorn::DeviceNode *) {
        // The notification is recorded before this callback runs, so the count is 1 during the
        // first one. The guard keeps the delivery of device 2 from inserting and registering
        // again.
        if (first.count() != 1)
            return;
        // This runs on the runtime thread, which cannot deliver device 2 until the callback
        // returns. Device 2 is therefore still queued when the late observer registers.
        vornSimInsertDevice(deviceJson(2).c_str());
        int32_t status = 0;
        vornGetDeviceTree()->registerObservers(lateList.list(), &status);
        EXPECT_EQ(status, 0);
    };
    ScopedRegistration registration(&first, &removed);
    vornSimInsertDevice(deviceJson(1).c_str());
    ASSERT_TRUE(waitUntil([&] { return first.count() == 2; }));
    vornSimWaitIdle();
    // Registration showed both 1 and 2. Were the queued insertion delivered to this observer too,
    // the list would end in a second 2.
    EXPECT_EQ(late.ids(), (std::vector<uint32_t>{1, 2}));
    // This list was registered by hand, so it must be taken out by hand before the observers on
    // the stack go away.
    vornGetDeviceTree()->unregisterObservers(lateList.list(), nullptr);
}

TEST_F(SimTest, ChangesReachEveryObserverInOrderOnOneRuntimeThread) {
    RecordingObserver inserted, removed, secondInserted;
    ScopedRegistration registration(&inserted, &removed);
    // The same removal observer is registered a second time, so the single removal of device 10
    // reaches it twice.
    ScopedRegistration second(&secondInserted, &removed);
    const uint32_t a = vornSimInsertDevice(deviceJson(10).c_str());
    vornSimInsertDevice(deviceJson(11).c_str());
    vornSimRemoveDevice(a);
    vornSimInsertDevice(deviceJson(12).c_str());
    vornSimWaitIdle();
    EXPECT_EQ(inserted.ids(), (std::vector<uint32_t>{10, 11, 12}));
    EXPECT_EQ(secondInserted.ids(), (std::vector<uint32_t>{10, 11, 12}));
    EXPECT_EQ(removed.ids(), (std::vector<uint32_t>{10, 10})) << "both registrations of the removal observer";
    std::set<std::thread::id> threads;
    for (const auto &n : inserted.notifications())
        threads.insert(n.thread);
    for (const auto &n : removed.notifications())
        threads.insert(n.thread);
    EXPECT_EQ(threads.size(), 1u);
    // The one delivering thread is not the test's own, so an observer's code must expect to run
    // beside the thread that registered it.
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
    // The removed node is the inserted one.
    EXPECT_EQ(removed.notifications()[0].node, inserted.notifications()[0].node);
}

TEST_F(SimTest, ChangesFromManyThreadsAreEachDeliveredOnce) {
    RecordingObserver inserted, removed;
    ScopedRegistration registration(&inserted, &removed);
    std::vector<std::thread> threads;
    for (uint32_t t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            // The ids are t * 100 + i, so the four threads use 0 to 24, 100 to 124, 200 to 224 and
            // 300 to 324. These 100 distinct numbers let a lost or doubled delivery show up in the
            // set below.
            for (uint32_t i = 0; i < 25; ++i)
                vornSimRemoveDevice(vornSimInsertDevice(deviceJson(t * 100 + i).c_str()));
        });
    for (auto &thread : threads)
        thread.join();
    vornSimWaitIdle();
    EXPECT_EQ(inserted.count(), 100u);
    EXPECT_EQ(removed.count(), 100u);
    const auto ids = inserted.ids();
    EXPECT_EQ(std::set<uint32_t>(ids.begin(), ids.end()).size(), 100u);
}

TEST_F(SimTest, NoCallAfterUnregisterEvenWhileADeliveryIsInProgress) {
    RecordingObserver inserted, removed;
    std::atomic<bool> entered{false}, release{false};
    // Holds the runtime thread inside the notification until release is set, so that the
    // unregistering meets a delivery that is still running.
    inserted.onNotify = [&](vorn::DeviceNode *) {
        entered = true;
        waitUntil([&] { return release.load(); });
    };
    ScopedRegistration registration(&inserted, &removed);
    vornSimInsertDevice(deviceJson(1).c_str());
    ASSERT_TRUE(waitUntil([&] { return entered.load(); }));

    std::atomic<bool> unregistered{false};
    // Done on its own thread, because the call is expected to block until the test sets release.
    std::thread stopper([&] {
        registration.unregister();
        unregistered = true;
    });
    // The observers leave the count at once, before the call that removes them returns. Seeing 0
    // proves that the unregistering has begun.
    ASSERT_TRUE(waitUntil([] { return vornSimObserverCount() == 0; }));
    // Gives a call that does not wait the time to return and set the flag, which the next check
    // would catch.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(unregistered.load()) << "returned while its observer was still being called";
    release = true;
    stopper.join();

    // The callback may be replaced here because the finished unregistering ensures that no other
    // thread is still calling it.
    inserted.onNotify = nullptr;
    const uint32_t handle = vornSimInsertDevice(deviceJson(2).c_str());
    vornSimRemoveDevice(handle);
    vornSimWaitIdle();
    EXPECT_EQ(inserted.count(), 1u);
    EXPECT_EQ(removed.count(), 0u);
}

TEST_F(SimTest, AnObserverMayUnregisterFromWithinItsNotification) {
    RecordingObserver inserted, removed;
    ObserverList list(&inserted, &removed);
    // Runs inside the delivery that an unregistering normally waits for. Waiting here would mean
    // waiting for itself, and the test would hang.
    inserted.onNotify = [&](vorn::DeviceNode *) { vornGetDeviceTree()->unregisterObservers(list.list(), nullptr); };
    int32_t status = 0;
    vornGetDeviceTree()->registerObservers(list.list(), &status);
    ASSERT_EQ(status, 0);
    vornSimInsertDevice(deviceJson(1).c_str());
    vornSimInsertDevice(deviceJson(2).c_str());
    vornSimWaitIdle();
    // Device 2 is inserted as well, but the list was removed during the notification for device 1,
    // so it is not delivered.
    EXPECT_EQ(inserted.ids(), (std::vector<uint32_t>{1}));
    EXPECT_EQ(vornSimObserverCount(), 0u);
}

TEST_F(SimTest, RefusedRegistrationGivesANegativeStatusAndRegistersNothing) {
    vornSimInsertDevice(deviceJson(1).c_str());
    vornSimRefuseObservers(1);
    RecordingObserver inserted, removed;
    ObserverList list(&inserted, &removed);
    int32_t status = 0;
    vornGetDeviceTree()->registerObservers(list.list(), &status);
    EXPECT_LT(status, 0);
    vornGetDeviceTree()->registerObservers(list.list(), nullptr); // a null status is allowed
    EXPECT_EQ(vornSimObserverCount(), 0u);
    vornSimInsertDevice(deviceJson(2).c_str());
    vornSimWaitIdle();
    EXPECT_EQ(inserted.count(), 0u);

    vornSimRefuseObservers(0);
    ScopedRegistration accepted(&inserted, &removed);
    EXPECT_EQ(accepted.status(), 0);
    // Device 2 arrived while registration was refused. It is still in the tree, so the accepted
    // registration shows both devices.
    EXPECT_EQ(inserted.ids(), (std::vector<uint32_t>{1, 2}));
}

TEST_F(SimTest, MalformedRegistrationListsAreRefusedSafely) {
    int32_t status = 0;
    vornGetDeviceTree()->registerObservers(nullptr, &status);
    EXPECT_LT(status, 0);
    // A list that claims two entries but has no array is an error, unlike the list below, whose
    // entries are merely unusable.
    vorn::RegistrationList noArray{0, 2, 2, nullptr};
    status = 0;
    vornGetDeviceTree()->registerObservers(&noArray, &status);
    EXPECT_LT(status, 0);
    vornGetDeviceTree()->unregisterObservers(nullptr, nullptr);

    RecordingObserver observer;
    vorn::RegistrationRecord unknownKind{7, 1, 0, 0xFFFFFFFFu, &observer};
    // A null entry and a record of unknown kind are passed over one by one: the status stays 0,
    // though nothing is registered.
    vorn::RegistrationRecord *entries[] = {nullptr, &unknownKind};
    vorn::RegistrationList skipped{0, 2, 2, entries};
    status = 0;
    vornGetDeviceTree()->registerObservers(&skipped, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(vornSimObserverCount(), 0u);
}

TEST_F(SimTest, TheTreeIsOneProcessWideObject) {
    EXPECT_NE(vornGetDeviceTree(), nullptr);
    EXPECT_EQ(vornGetDeviceTree(), vornGetDeviceTree());
}

} // namespace
