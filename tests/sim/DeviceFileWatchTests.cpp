// The runtime started with ZUVORNU_DEVICES naming a file in a temporary folder.
#include "SimTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using simtest::deviceJson;
using simtest::RecordingObserver;
using simtest::ScopedRegistration;
using simtest::StderrToFile;
using simtest::waitUntil;

// Replaces the file in one step, so that the watcher never reads half of it.
void writeDeviceFile(const fs::path &path, const std::string &content) {
    const fs::path next = path.string() + ".next";
    {
        std::ofstream out(next, std::ios::binary | std::ios::trunc);
        out << content;
    }
    fs::rename(next, path);
}

std::string fileOf(const std::vector<std::string> &devices) {
    std::string text = "{\n  \"devices\": [";
    for (size_t i = 0; i < devices.size(); ++i)
        text += (i ? ",\n    " : "\n    ") + devices[i];
    return text + "\n  ]\n}\n";
}

TEST(SimDeviceFileWatch, FollowsTheFileFromMissingThroughChangesAndErrors) {
    const char *variable = std::getenv("ZUVORNU_DEVICES");
    ASSERT_NE(variable, nullptr);
    const fs::path path = variable;
    fs::remove(path); // left by an earlier run
    StderrToFile errors((path.parent_path() / "stderr.txt").string());

    // Missing at start: one line, an empty tree.
    RecordingObserver inserted, removed;
    ScopedRegistration registration(&inserted, &removed);
    EXPECT_EQ(inserted.count(), 0u);
    const std::string missingReport = errors.text();
    EXPECT_NE(missingReport.find("zuvornu: " + path.string()), std::string::npos) << missingReport;

    writeDeviceFile(path, fileOf({deviceJson(1), deviceJson(2)}));
    ASSERT_TRUE(waitUntil([&] { return inserted.count() == 2; }));
    EXPECT_EQ(inserted.ids(), (std::vector<uint32_t>{1, 2}));

    // 2 changes, 3 arrives: 2 leaves and comes back, 1 is untouched.
    writeDeviceFile(path, fileOf({deviceJson(1), deviceJson(2, R"("texts": {"7": "Varnholt"})"), deviceJson(3)}));
    ASSERT_TRUE(waitUntil([&] { return inserted.count() == 4; }));
    vornSimWaitIdle();
    EXPECT_EQ(inserted.ids(), (std::vector<uint32_t>{1, 2, 2, 3}));
    EXPECT_EQ(removed.ids(), (std::vector<uint32_t>{2}));

    // A syntax error on line 3, column 5 is reported and changes nothing.
    writeDeviceFile(path, "{\n  \"devices\": [\n    x\n  ]\n}\n");
    const std::string expected = "zuvornu: " + path.string() + ":3:5: ";
    ASSERT_TRUE(waitUntil([&] { return errors.text().find(expected) != std::string::npos; })) << errors.text();

    writeDeviceFile(path, fileOf({deviceJson(3)}));
    ASSERT_TRUE(waitUntil([&] { return removed.count() == 3; }));
    vornSimWaitIdle();
    EXPECT_EQ(removed.ids(), (std::vector<uint32_t>{2, 1, 2}));
    EXPECT_EQ(inserted.count(), 4u);

    // Gone for a moment, as while an editor renames its new file over the old one: no word, no change.
    const auto unreadableReports = [&] {
        const std::string text = errors.text(), line = "cannot read the device file";
        size_t count = 0;
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
            ++count;
        return count;
    };
    const size_t reportsBefore = unreadableReports();
    fs::remove(path);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    writeDeviceFile(path, fileOf({deviceJson(3)}));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(unreadableReports(), reportsBefore) << errors.text();

    // Gone for good: reported once the moment has passed, the devices kept.
    fs::remove(path);
    ASSERT_TRUE(waitUntil([&] { return unreadableReports() == reportsBefore + 1; })) << errors.text();
    vornSimWaitIdle();
    EXPECT_EQ(removed.count(), 3u);
}

} // namespace
