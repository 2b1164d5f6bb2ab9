// The process-wide state of the simulated runtime: device tree, version, switches, and the
// device file named by ZUVORNU_DEVICES. Made on first use and never destroyed, so that nothing
// the module may still call at process exit has gone away.
#pragma once

#include "vornsim/DeviceFile.h"
#include "devices/DeviceFileWatcher.h"
#include "tree/SimDeviceTree.h"

#include <atomic>
#include <memory>
#include <string>

namespace vornsim {

class Runtime {
public:
    static Runtime &instance();

    SimDeviceTree &tree() { return tree_; }
    uint32_t version() const { return version_.load(); }
    void setVersion(uint32_t word) { version_.store(word); }
    bool refusesThreads() const { return refuseThreads_.load(); }
    void refuseThreads(bool refuse) { refuseThreads_.store(refuse); }

    void reset();
    // Replaces the devices by the text's and applies its version; false (reported on standard
    // error under `source`) when the text is unusable.
    bool loadDevices(const std::string &text, const std::string &source);

private:
    Runtime();
    void watchEnvironmentFile();
    void onWatchedFileChange(const std::optional<std::string> &content);
    static void stopThreadsAtExit();

    SimDeviceTree tree_;
    std::atomic<uint32_t> version_;
    std::atomic<bool> refuseThreads_{false};
    std::string watchedPath_;
    std::unique_ptr<DeviceFileWatcher> watcher_;
};

} // namespace vornsim
