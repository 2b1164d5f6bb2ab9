// Polls a device file and reports each change of its content (or of its being readable).
#pragma once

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

    const std::string path_;
    std::optional<std::string> last_;
    OnChange onChange_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopped_ = false;
    std::thread thread_;
};

} // namespace vornsim
