#include "SimTestSupport.h"

#include <algorithm>

namespace {

using simtest::deviceJson;
using simtest::RecordingObserver;
using simtest::ScopedRegistration;
using simtest::SimTest;

class DeviceControlTest : public SimTest {
protected:
    // Declared before the registration that points at them: members are destroyed in reverse
    // order, so the registration goes first and the observers outlive it.
    RecordingObserver inserted, removed;
    ScopedRegistration registration{&inserted, &removed};
};

TEST_F(DeviceControlTest, InsertRefusesTextThatDoesNotFitTheForm) {
    // Numbers are tried just past their range: 4294967296 is 0xFFFFFFFF + 1, given as a value, as
    // the string 0x100000000 and as an attribute number. In the guid the last digit, G, is not
    // hexadecimal.
    const char *const bad[] = {
        "",
        "{\"values\": {\"0\": 1}",              // does not parse
        "[1]",                                  // not an object
        R"({"codes": {"1": "pci"}})",           // three characters
        R"({"codes": {"1": " pcix"}})",         // five
        R"({"codes": {"1": 1234}})",
        R"({"values": {"0": 4294967296}})",     // above 0xFFFFFFFF
        R"({"values": {"0": "0x100000000"}})",
        R"({"values": {"0": -1}})",
        R"({"values": {"0": 1.5}})",
        R"({"values": {"0": "12"}})",           // a string must be 0x...
        R"({"values": {"x": 1}})",              // attribute number
        R"({"values": {"4294967296": 1}})",
        R"({"texts": {"7": 5}})",
        R"({"guid": "{01234567-89AB-CDEF-0123-456789ABCDEG}"})",
        R"({"codes": []})",
    };
    for (const char *text : bad)
        EXPECT_EQ(vornSimInsertDevice(text), 0u) << text;
    EXPECT_EQ(vornSimInsertDevice(nullptr), 0u);
    // Without the wait the count could still be 0 simply because a wrongly accepted device was
    // waiting in the queue.
    vornSimWaitIdle();
    EXPECT_EQ(inserted.count(), 0u) << "a refused device must not be announced";
}

TEST_F(DeviceControlTest, InsertAcceptsTheFormsOfTheFileAndExtraKeys) {
    // The largest value passes both as a hex string and as 4294967295, a guid may be lower case
    // and without braces, and the extra key "name" does no harm. An empty object is a device
    // without attributes.
    const char *const good[] = {
        "{}",
        R"({"values": {"0": "0xFFFFFFFF", "1": 4294967295}, "name": "any comment"})",
        R"({"guid": "01234567-89ab-cdef-0123-456789abcdef"})",
    };
    for (const char *text : good)
        EXPECT_NE(vornSimInsertDevice(text), 0u) << text;
}

TEST_F(DeviceControlTest, UnknownHandlesAndKindsAreRefused) {
    EXPECT_EQ(vornSimRemoveDevice(0), -1);
    EXPECT_EQ(vornSimRemoveDevice(12345), -1);
    EXPECT_EQ(vornSimAnnounce(12345, VORN_SIM_INSERTED), -1);
    // A live handle, so that in the next two calls the kind alone is the reason for the refusal.
    const uint32_t handle = vornSimInsertDevice(deviceJson(1).c_str());
    EXPECT_EQ(vornSimAnnounce(handle, 0), -1);
    EXPECT_EQ(vornSimAnnounce(handle, 3), -1);
    EXPECT_EQ(vornSimRemoveDevice(handle), 0);
    EXPECT_EQ(vornSimRemoveDevice(handle), -1) << "removed twice";
    EXPECT_EQ(vornSimAnnounce(handle, VORN_SIM_REMOVED), -1);
}

TEST_F(DeviceControlTest, AnnounceRepeatsWithoutChangingTheTree) {
    const uint32_t handle = vornSimInsertDevice(deviceJson(0x42).c_str());
    // An announcement only sends the notification. The device stays in the tree, so it can be
    // announced as inserted again on the same node, and the real removal at the end still
    // succeeds.
    EXPECT_EQ(vornSimAnnounce(handle, VORN_SIM_REMOVED), 0);
    EXPECT_EQ(vornSimAnnounce(handle, VORN_SIM_INSERTED), 0);
    vornSimWaitIdle();
    // The node stayed alive through the announced removal: reading it again is safe.
    EXPECT_EQ(inserted.ids(), (std::vector<uint32_t>{0x42, 0x42}));
    EXPECT_EQ(removed.ids(), (std::vector<uint32_t>{0x42}));
    EXPECT_EQ(inserted.notifications()[0].node, inserted.notifications()[1].node);
    EXPECT_EQ(vornSimRemoveDevice(handle), 0) << "still present";
}

TEST_F(DeviceControlTest, LoadAnnouncesOnlyTheDifferenceAndChangedEntriesAsBoth) {
    ASSERT_EQ(vornSimLoadDevices(("{\"devices\": [" + deviceJson(1) + ", " + deviceJson(2) + ", " +
                                  deviceJson(3) + "]}").c_str()),
              0);
    vornSimWaitIdle();
    EXPECT_EQ(inserted.ids(), (std::vector<uint32_t>{1, 2, 3}));
    // 1 stays, 2 changes (a text added), 3 leaves, 4 arrives.
    ASSERT_EQ(vornSimLoadDevices(("{\"devices\": [" + deviceJson(1) + ", " +
                                  deviceJson(2, R"("texts": {"7": "Varnholt"})") + ", " + deviceJson(4) + "]}")
                                     .c_str()),
              0);
    vornSimWaitIdle();
    // The edited entry 2 counts as one removal and one insertion, while 1 is the same in both
    // texts and stays silent. The insertion record keeps its first 1, 2, 3 and gains 2 and 4.
    EXPECT_EQ(removed.ids(), (std::vector<uint32_t>{2, 3}));
    EXPECT_EQ(inserted.ids(), (std::vector<uint32_t>{1, 2, 3, 2, 4}));

    ASSERT_EQ(vornSimLoadDevices(R"({"devices": []})"), 0);
    vornSimWaitIdle();
    // An empty list removes what was left, 1, 2 and 4, which follows the earlier 2 and 3 in the
    // record.
    EXPECT_EQ(removed.ids(), (std::vector<uint32_t>{2, 3, 1, 2, 4}));
}

// A tree holds one node per identifier: a second entry under one id, whether the same entry
// again, another device, or two entries that leave the id out, is refused with the tree as it was.
TEST_F(DeviceControlTest, EntriesSharingAnIdAreRefusedAndChangeNothing) {
    ASSERT_EQ(vornSimLoadDevices(("{\"devices\": [" + deviceJson(5) + "]}").c_str()), 0);
    vornSimWaitIdle();
    const std::string sharing[] = {
        "{\"devices\": [" + deviceJson(5) + ", " + deviceJson(5) + "]}",
        "{\"devices\": [" + deviceJson(5) + ", " + deviceJson(6) + ", " + deviceJson(5, R"("texts": {"7": "B"})") + "]}",
        R"({"devices": [{"texts": {"7": "A"}}, {"texts": {"7": "B"}}]})",
    };
    for (const std::string &text : sharing)
        EXPECT_EQ(vornSimLoadDevices(text.c_str()), -1) << text;
    vornSimWaitIdle();
    EXPECT_EQ(inserted.ids(), (std::vector<uint32_t>{5}));
    EXPECT_EQ(removed.count(), 0u);
}

TEST_F(DeviceControlTest, LoadSetsTheVersionWhenTheFileGivesOne) {
    ASSERT_EQ(vornSimLoadDevices(R"({"version": "0x01A0C000", "devices": []})"), 0);
    EXPECT_EQ(vornGetCurrentVersion(), 0x01A0C000u);
    // A load without a version leaves the one set before, rather than going back to the default.
    ASSERT_EQ(vornSimLoadDevices(R"({"devices": []})"), 0);
    EXPECT_EQ(vornGetCurrentVersion(), 0x01A0C000u);
}

TEST_F(DeviceControlTest, BadFileTextIsReportedWithLineAndColumnAndChangesNothing) {
    ASSERT_EQ(vornSimLoadDevices(("{\"devices\": [" + deviceJson(9) + "]}").c_str()), 0);
    struct Case { const char *text; const char *report; };
    const Case cases[] = {
        {"{\n\"devices\": x\n}", "zuvornu: vornSimLoadDevices:2:12: "},
        {"{\n  \"devices\": [\n    {\"values\": {\"0\": 1}},\n  \n", "zuvornu: vornSimLoadDevices:5:1: "},
        {R"({"devices": [{"codes": {"1": "usb"}}]})", "devices[0]: codes.1: code \"usb\" is not exactly four characters"},
        {R"({"devices": [{}, {"values": {"3": 4294967296}}]})", "devices[1]: values.3: value 4294967296 is above 0xFFFFFFFF"},
        {R"({"version": "1.0", "devices": []})", "version: value"},
        {R"({"device": []})", "\"devices\" must be an array"},
    };
    for (const Case &c : cases) {
        testing::internal::CaptureStderr();
        const int result = vornSimLoadDevices(c.text);
        const std::string report = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, -1) << c.text;
        EXPECT_NE(report.find(c.report), std::string::npos) << report;
        // Exactly one line break means that the report is a single, finished line.
        EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 1) << "one line: " << report;
    }
    vornSimWaitIdle();
    // Device 9 was loaded first so that a bad text would have something to remove; it must still
    // be there.
    EXPECT_EQ(removed.count(), 0u);
    EXPECT_EQ(vornGetCurrentVersion(), VORN_SIM_DEFAULT_VERSION);
}

TEST_F(DeviceControlTest, ResetRemovesEveryDeviceAndClearsRefusals) {
    vornSimInsertDevice(deviceJson(1).c_str());
    vornSimInsertDevice(deviceJson(2).c_str());
    vornSimRefuseObservers(1);
    vornSimRefuseThreads(1);
    vornSimReset();
    vornSimWaitIdle();
    // The fixture's registration outlasts the reset, so the removals are announced to it and not
    // made silently.
    EXPECT_EQ(removed.ids(), (std::vector<uint32_t>{1, 2}));
    RecordingObserver late;
    ScopedRegistration accepted(&late, &late);
    EXPECT_EQ(accepted.status(), 0);
    EXPECT_EQ(late.count(), 0u) << "no device left to announce";
}

} // namespace
