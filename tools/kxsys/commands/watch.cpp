// kxsys watch: devices as they arrive and leave, until Ctrl-C or --for SECONDS.
#include "KxsysError.h"
#include "commands/Command.h"
#include "filter/WhereOption.h"
#include "host/AdvisedSink.h"
#include "host/ExpertSession.h"
#include "host/StopRequest.h"
#include "report/DeviceReading.h"
#include "report/JsonOutput.h"
#include "report/TableOutput.h"
#include "report/ValueText.h"
#include "report/WallClock.h"
#include "text/JsonText.h"
#include "text/TerminalText.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>

namespace kxsys {
namespace {

const CommandOption kForOption{"--for", true, R"(
  --for SECONDS    stop after this many seconds (a positive number)
)"};

double parseSeconds(const std::string &text) {
    char *end = nullptr;
    const double seconds = std::strtod(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(seconds) || seconds <= 0 ||
        seconds > 86400.0 * 365)
        throw UsageError("--for needs a positive number of seconds, not '" + text + "'");
    return seconds;
}

const CommandOption kInitialOption{"--initial", false, R"(
  --initial        first report the devices present as arrivals
)"};

// The devices present as last seen, from the listing at the start and each arrival, each kept
// until its removal is reported: the expert answers nothing for a device that left, so a
// removal is shown with these. Decides too which events pass the --where conditions: arrivals
// whose properties meet them all, and removals of devices whose last properties met them.
class DeviceMemory {
public:
    DeviceMemory(std::vector<WhereCondition> conditions, const std::vector<DeviceRecord> &present)
        : conditions_(std::move(conditions)) {
        for (const DeviceRecord &device : present)
            known_[device.item] = device;
    }

    bool admits(const std::optional<DeviceRecord> &device) const {
        return conditions_.empty() || (device && meetsAll(conditions_, *device));
    }

    // device is empty when the arrived device could no longer be read: nothing is kept then,
    // and only an unfiltered watch shows the arrival.
    bool arrived(const std::string &item, const std::optional<DeviceRecord> &device) {
        std::lock_guard<std::mutex> guard(mutex_);
        if (device)
            known_[item] = *device;
        else
            known_.erase(item);
        return admits(device);
    }

    // The device's last properties, if any were seen, and whether the removal passes.
    std::pair<std::optional<DeviceRecord>, bool> removed(const std::string &item) {
        std::lock_guard<std::mutex> guard(mutex_);
        std::optional<DeviceRecord> last;
        if (const auto found = known_.find(item); found != known_.end()) {
            last = std::move(found->second);
            known_.erase(found);
        }
        const bool admitted = admits(last);
        return {std::move(last), admitted};
    }

private:
    const std::vector<WhereCondition> conditions_;
    std::mutex mutex_;
    std::map<std::string, DeviceRecord> known_;
};

// Writes the events as text lines or as one JSON object a line. Every event is flushed at once:
// the reader may be a pipe. Events come on the module's worker thread.
class WatchPrinter {
public:
    WatchPrinter(std::ostream &out, bool json) : out_(out), json_(json) {}

    // True once a write failed: the watch then ends, and the run reports why.
    bool failed() const { return failed_; }

    // The first line and, with --initial, the devices present as arrivals, in one go so that no
    // change comes between them.
    void started(std::optional<double> forSeconds, const std::vector<DeviceRecord> &initial) {
        std::lock_guard<std::mutex> guard(mutex_);
        if (json_) {
            Json line = event("watching");
            if (forSeconds)
                line["seconds"] = *forSeconds;
            out_ << jsonText(line) << '\n';
        } else {
            out_ << now() << "  watching for device changes";
            if (forSeconds)
                out_ << " for " << *forSeconds << " s";
            out_ << " (Ctrl-C to stop)\n";
        }
        for (const DeviceRecord &device : initial)
            writeDevice("arrival", device.item, device);
        finishEvent();
    }

    // device is empty when the arrived device could no longer be looked up.
    void arrival(const std::string &item, const std::optional<DeviceRecord> &device) {
        std::lock_guard<std::mutex> guard(mutex_);
        writeDevice("arrival", item, device);
        finishEvent();
    }

    // device: its last known properties, empty when none were seen.
    void removal(const std::string &item, const std::optional<DeviceRecord> &device) {
        std::lock_guard<std::mutex> guard(mutex_);
        writeDevice("removal", item, device);
        finishEvent();
    }

    void stopped() {
        std::lock_guard<std::mutex> guard(mutex_);
        if (json_)
            out_ << jsonText(event("stopped")) << '\n';
        else
            out_ << now() << "  stopped\n";
        finishEvent();
    }

private:
    static std::string now() { return timestampText(currentTime()); }
    static Json event(const char *name) { return Json{{"event", name}, {"time", now()}}; }

    void writeDevice(const char *kind, const std::string &item, const std::optional<DeviceRecord> &device) {
        if (json_) {
            Json line = event(kind);
            line["item"] = item;
            line["properties"] = device ? deviceJson(*device)["properties"] : Json(nullptr);
            out_ << jsonText(line) << '\n';
            return;
        }
        out_ << now() << "  " << kind << "  " << terminalText(item) << '\n';
        if (device)
            printProperties(out_, *device);
        else if (std::string(kind) == "arrival")
            out_ << "  (left again before its properties could be read)\n";
        else
            out_ << "  (its properties were never read)\n";
    }

    void finishEvent() {
        out_.flush();
        if (!out_.good() && !failed_.exchange(true))
            wakeStopWait();
    }

    std::mutex mutex_;
    std::ostream &out_;
    bool json_;
    std::atomic<bool> failed_{false};
};

void onChange(WatchPrinter &printer, DeviceMemory &memory, IkxSysExpert *expert, ULONG kind,
              const WideString &itemName) {
    const std::string item = toUtf8(itemName);
    if (kind == kxSysDeviceRemoved) {
        const auto [last, admitted] = memory.removed(item);
        if (admitted)
            printer.removal(item, last);
        return;
    }
    HRESULT status = S_OK;
    DeviceRecord device = readDevice(expert, itemName, &status);
    const std::optional<DeviceRecord> arrived =
        SUCCEEDED(status) ? std::optional<DeviceRecord>(std::move(device)) : std::nullopt;
    if (memory.arrived(item, arrived))
        printer.arrival(item, arrived);
}

std::optional<StopClock::time_point> deadlineAfter(std::optional<double> seconds) {
    if (!seconds)
        return std::nullopt;
    return StopClock::now() + std::chrono::duration_cast<StopClock::duration>(std::chrono::duration<double>(*seconds));
}

struct WatchOptions {
    std::optional<double> forSeconds;
    bool initial = false;
    std::vector<WhereCondition> where;
};

int watch(CommandContext &context, const WatchOptions &options) {
    ExpertSession &session = context.session();
    catchStopRequests();
    WatchPrinter printer(context.out, context.invocation.json);
    const std::vector<DeviceRecord> present = reportAll(session);
    DeviceMemory memory(options.where, present);
    std::vector<DeviceRecord> initial;
    if (options.initial)
        for (const DeviceRecord &device : present)
            if (memory.admits(device))
                initial.push_back(device);
    {
        AdvisedSink advised(session, [&printer, &memory](IkxSysExpert *expert, ULONG kind, const WideString &name) {
            onChange(printer, memory, expert, kind, name);
        });
        printer.started(options.forSeconds, initial); // from here on every change is seen
        if (!printer.failed())
            waitForStop(deadlineAfter(options.forSeconds)); // or a write failed
    }
    printer.stopped();
    return 0;
}

CommandRun prepare(const Invocation &invocation) {
    WatchOptions options;
    if (const std::optional<std::string> seconds = invocation.value(kForOption.name))
        options.forSeconds = parseSeconds(*seconds);
    options.initial = invocation.has(kInitialOption.name);
    options.where = whereConditions(invocation);
    return [options](CommandContext &context) { return watch(context, options); };
}

} // namespace

extern const Command watchCommand = Command::named("watch")
    .withSummary("print devices as they arrive and leave, until Ctrl-C")
    .withPage(R"(Usage: kxsys watch [OPTIONS] [--initial] [--for SECONDS] [--where NAME=VALUE]...

Advises a plug-and-play sink and prints every arrival and removal as it
happens: the time, the kind, the item name and the device's properties. The
expert answers nothing for a device that left, so a removal shows the last
properties kxsys saw: those of the listing at the start or of its arrival,
kept until its removal. Ends on Ctrl-C, SIGTERM or after --for SECONDS,
withdrawing the sink, stopping the expert and printing a "stopped" line (exit
status 0). With --json: one JSON object a line, each with "event"
("watching", "arrival", "removal" or "stopped"), "time" and, for a device,
"item" and "properties" (null when none were read).

With --where, only arrivals whose properties meet every condition are shown,
and removals of the devices whose last properties met them.

To see changes, edit the device file in another terminal while this runs:
the simulated runtime notices the change on its own.
)")
    .withOptions({&kInitialOption, &kForOption, &kWhereOption})
    .preparedBy(prepare);

} // namespace kxsys
