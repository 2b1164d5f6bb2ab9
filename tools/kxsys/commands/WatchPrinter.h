// How watch writes its events, as text lines or as one JSON object a line. Every event is
// flushed at once: the reader may be a pipe.
#pragma once

#include "report/DeviceRecord.h"

#include <mutex>
#include <optional>
#include <ostream>

namespace kxsys {

class WatchPrinter {
public:
    WatchPrinter(std::ostream &out, bool json) : out_(out), json_(json) {}

    void started(std::optional<double> forSeconds);
    // device is empty when the arrived device could no longer be looked up.
    void arrival(const std::string &item, const std::optional<DeviceRecord> &device);
    void removal(const std::string &item);
    void stopped();

private:
    std::mutex mutex_; // events come on the module's worker thread
    std::ostream &out_;
    bool json_;
};

} // namespace kxsys
