// A test-only observer, thread body and helpers that drive the simulated runtime as the module does.
#pragma once

#include "vornRuntime.h"
#include "vornSim.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace simtest {

// Polls `condition` for up to `limit`; the answer, never the time taken, is what tests check.
bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds limit = std::chrono::seconds(20));

struct Notification {
    vorn::DeviceNode *node;
    uint32_t id; // value attribute 0, read while the node is valid
    std::thread::id thread;
};

// Records every notification; `onNotify` runs inside the notification when set. Laid out as the
// module's observers are: a table whose slot 0 is the notification, called with the member
// calling convention.
class RecordingObserver : public vorn::Observer {
public:
    RecordingObserver();
    RecordingObserver(const RecordingObserver &) = delete;
    RecordingObserver &operator=(const RecordingObserver &) = delete;

    std::vector<Notification> notifications() const;
    std::vector<uint32_t> ids() const;
    size_t count() const { return notifications().size(); }

    std::function<void(vorn::DeviceNode *)> onNotify;

private:
    static void VORN_MEMBER_CALL notifyThunk(vorn::Observer *self, vorn::DeviceNode *node);
    static const vorn::ObserverTable table_;
    void record(vorn::DeviceNode *node);

    mutable std::mutex mutex_;
    std::vector<Notification> notifications_;
};

// The two registration records and the list in which they are handed to the tree.
class ObserverList {
public:
    ObserverList(vorn::Observer *insertion, vorn::Observer *removal);
    vorn::RegistrationList *list() { return &list_; }

private:
    vorn::RegistrationRecord records_[2];
    vorn::RegistrationRecord *entries_[2];
    vorn::RegistrationList list_;
};

// Registers for its lifetime (when the tree accepts); unregisters on destruction.
class ScopedRegistration {
public:
    ScopedRegistration(vorn::Observer *insertion, vorn::Observer *removal);
    ~ScopedRegistration();
    int32_t status() const { return status_; }
    void unregister();

private:
    ObserverList list_;
    int32_t status_ = 0;
    bool registered_ = false;
};

// A device entry with value 0 = id and the given extra JSON members (without braces).
std::string deviceJson(uint32_t id, const std::string &members = "");

// Standard error of the whole process (the library's included) into a file, readable meanwhile.
class StderrToFile {
public:
    explicit StderrToFile(std::string path);
    ~StderrToFile();
    std::string text() const;

private:
    std::string path_;
    int saved_;
};

// A text buffer as the module makes it: 32 bytes from the runtime allocator.
struct TextBuffer {
    vorn::TextBuffer buffer{};
    TextBuffer();
    ~TextBuffer();
    std::string text() const { return buffer.data != nullptr ? std::string(buffer.data) : std::string(); }
};

// Every test starts and ends with an empty tree and the runtime's defaults.
class SimTest : public ::testing::Test {
protected:
    void SetUp() override { settle(); }
    void TearDown() override { settle(); }
    static void settle() {
        vornSimReset();
        vornSimWaitIdle();
    }
};

} // namespace simtest
