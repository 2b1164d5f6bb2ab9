/*
 * Builds the process-wide runtime on the first call of instance() and feeds it device files. The
 * constructor loads the file named by the environment variable, then starts a watcher whose
 * callback goes through the same loadDevices as a direct call. Outside Windows an exit handler
 * stops the watcher before the tree, because the watcher's callback writes to the tree.
 */
#include "Runtime.h"

#include "devices/FilePaths.h"
#include "memory/Allocator.h"
#include "version/VersionText.h"

#include <cstdio>
#include <cstdlib>

namespace vornsim {
namespace {

constexpr const char kDevicesVariable[] = "ZUVORNU_DEVICES";

Runtime *theRuntime = nullptr;

void reportLine(const std::string &line) { std::fprintf(stderr, "%s\n", line.c_str()); }

void reportUnreadable(const std::string &path) {
    reportLine("zuvornu: " + path + ": cannot read the device file; no devices from it");
}

} // namespace

Runtime &Runtime::instance() {
    static Runtime *const runtime = new Runtime;
    return *runtime;
}

Runtime::Runtime() : version_(kDefaultVersion) {
    // Set before the exit handler is registered: atexit passes no argument, so the handler finds
    // the runtime through this pointer.
    theRuntime = this;
#ifndef _WIN32
    // On Windows the process's other threads are gone before a DLL's exit handlers run, and
    // waiting there could hang on a lock a vanished thread held; the system ends the threads.
    std::atexit(&Runtime::stopThreadsAtExit);
#endif
    watchEnvironmentFile();
}

void Runtime::stopThreadsAtExit() {
    if (theRuntime == nullptr)
        return;
    if (theRuntime->watcher_)
        theRuntime->watcher_->stop();
    theRuntime->tree_.stop();
}

void Runtime::watchEnvironmentFile() {
    const std::optional<std::string> path = environmentText(kDevicesVariable);
    if (!path || path->empty())
        return;
    watchedPath_ = *path;
    std::optional<std::string> content = readWholeFile(watchedPath_);
    if (content)
        loadDevices(*content, watchedPath_);
    else
        reportUnreadable(watchedPath_);
    // The content just read becomes the watcher's baseline, so an unchanged file is not loaded
    // twice. A nullopt baseline works too: a file missing at start is loaded once it appears.
    watcher_ = std::make_unique<DeviceFileWatcher>(
        watchedPath_, std::move(content), [this](const std::optional<std::string> &changed) { onWatchedFileChange(changed); });
    watcher_->start();
}

void Runtime::onWatchedFileChange(const std::optional<std::string> &content) {
    if (content)
        loadDevices(*content, watchedPath_);
    else
        reportUnreadable(watchedPath_);
}

bool Runtime::loadDevices(const std::string &text, const std::string &source) {
    // Parsing ends before any state is touched, so unusable text leaves version and devices as
    // they were.
    DeviceFileResult result = parseDeviceFile(text);
    if (!result.file) {
        reportLine(result.report(source));
        return false;
    }
    if (result.file->version)
        setVersion(*result.file->version);
    tree_.replaceAll(std::move(result.file->devices));
    return true;
}

void Runtime::reset() {
    tree_.removeAll();
    setVersion(kDefaultVersion);
    failAllocations(0, 0);
    tree_.refuseObservers(false);
    refuseThreads(false);
}

} // namespace vornsim
