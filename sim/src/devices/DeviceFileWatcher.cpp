#include "devices/DeviceFileWatcher.h"

#include <chrono>
#include <fstream>
#include <sstream>

namespace vornsim {
namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(200);

} // namespace

std::optional<std::string> readWholeFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad())
        return std::nullopt;
    return content.str();
}

DeviceFileWatcher::DeviceFileWatcher(std::string path, std::optional<std::string> current, OnChange onChange)
    : path_(std::move(path)), last_(std::move(current)), onChange_(std::move(onChange)) {}

void DeviceFileWatcher::start() {
    std::lock_guard<std::mutex> guard(mutex_);
    if (stopped_ || thread_.joinable())
        return;
    try {
        thread_ = std::thread(&DeviceFileWatcher::run, this);
    } catch (...) {
        // Without a thread the file is read once only.
    }
}

void DeviceFileWatcher::stop() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        stopped_ = true;
        wake_.notify_all();
    }
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

void DeviceFileWatcher::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!wake_.wait_for(lock, kPollInterval, [this] { return stopped_; })) {
        lock.unlock();
        try {
            std::optional<std::string> content = readWholeFile(path_);
            if (content != last_) {
                last_ = std::move(content);
                onChange_(last_);
            }
        } catch (...) {
            // Out of memory reading the file: try again at the next poll.
        }
        lock.lock();
    }
}

} // namespace vornsim
