/*
 * Writes the watch's events in one of two forms, chosen once by the json flag. Each public method
 * holds the mutex for its whole event, so lines from the watching thread and the callback thread
 * cannot mix. The time is read under the same lock, just before the event is written.
 */
#include "commands/WatchPrinter.h"

#include "report/JsonOutput.h"
#include "report/TableOutput.h"
#include "report/ValueText.h"
#include "report/WallClock.h"

namespace kxsys {
namespace {

std::string now() { return timestampText(currentTime()); }

Json event(const char *name) { return Json{{"event", name}, {"time", now()}}; }

} // namespace

void WatchPrinter::started(std::optional<double> forSeconds) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (json_) {
        Json line = event("watching");
        if (forSeconds)
            line["seconds"] = *forSeconds;
        // dump() without an indent keeps the object on a single line, and std::endl both ends and
        // flushes it.
        out_ << line.dump() << std::endl;
        return;
    }
    out_ << now() << "  watching for device changes";
    if (forSeconds)
        out_ << " for " << *forSeconds << " s";
    out_ << " (Ctrl-C to stop)" << std::endl;
}

void WatchPrinter::arrival(const std::string &item, const std::optional<DeviceRecord> &device) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (json_) {
        Json line = event("arrival");
        line["item"] = item;
        // Null stands for a device that could not be read, so a reader finds the key in every
        // arrival line.
        line["properties"] = device ? deviceJson(*device)["properties"] : Json(nullptr);
        out_ << line.dump() << std::endl;
        return;
    }
    out_ << now() << "  arrival  " << item << '\n';
    if (device)
        printProperties(out_, *device);
    else
        out_ << "  (left again before its properties could be read)\n";
    // The heading above ends in '\n', which does not flush, so the block is pushed out here once
    // its properties are written.
    out_ << std::flush;
}

void WatchPrinter::removal(const std::string &item) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (json_) {
        Json line = event("removal");
        line["item"] = item;
        out_ << line.dump() << std::endl;
        return;
    }
    out_ << now() << "  removal  " << item << std::endl;
}

void WatchPrinter::stopped() {
    std::lock_guard<std::mutex> guard(mutex_);
    if (json_)
        out_ << event("stopped").dump() << std::endl;
    else
        out_ << now() << "  stopped" << std::endl;
}

} // namespace kxsys
