// A test-only observer, thread body and helpers that drive the simulated runtime as the module does.
#pragma once

#include "runtime/iDevObserver.h"
#include "runtime/iDeviceTree.h"
#include "runtime/iDeviceNode.h"
#include "runtime/tObserverRegistration.h"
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
    iDeviceNode *node;
    uint32_t id; // value attribute 0, read while the node is valid
    std::thread::id thread;
};

// Records every notification; `onNotify` runs inside the notification when set.
class RecordingObserver : public iDevObserver {
public:
    void notify(iDeviceNode *node) override;

    std::vector<Notification> notifications() const;
    std::vector<uint32_t> ids() const;
    size_t count() const { return notifications().size(); }

    std::function<void(iDeviceNode *)> onNotify;

private:
    mutable std::mutex mutex_;
    std::vector<Notification> notifications_;
};

// The two registration records and the list in which they are handed to the tree.
class ObserverList {
public:
    ObserverList(iDevObserver *insertion, iDevObserver *removal);
    tRegistrationList *list() { return &list_; }

private:
    tObserverRegistration records_[2];
    tObserverRegistration *entries_[2];
    tRegistrationList list_;
};

// Registers for its lifetime (when the tree accepts); unregisters on destruction.
class ScopedRegistration {
public:
    ScopedRegistration(iDevObserver *insertion, iDevObserver *removal);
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
    tTextBuffer buffer{};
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
