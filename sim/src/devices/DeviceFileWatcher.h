// Polls a device file and reports each change of its content, and its becoming unreadable once it
// stays so for a moment (not the instant of a rename while an editor saves).
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace vornsim {

std::optional<std::string> readWholeFile(const std::string &path);

class DeviceFileWatcher {
public:
    // nullopt: the file cannot be read.
    using OnChange = std::function<void(const std::optional<std::string> &content)>;

    DeviceFileWatcher(std::string path, std::optional<std::string> current, OnChange onChange);
    DeviceFileWatcher(const DeviceFileWatcher &) = delete;
    DeviceFileWatcher &operator=(const DeviceFileWatcher &) = delete;

    void start();
    void stop(); // joins; for good

private:
    void run();
    void poll(); // on the watcher's thread, outside the lock

    const std::string path_;
    std::optional<std::string> last_;
    std::optional<std::chrono::steady_clock::time_point> unreadableSince_;
    OnChange onChange_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopped_ = false;
    std::thread thread_;
};

} // namespace vornsim
