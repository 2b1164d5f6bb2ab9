// kxsys watch: devices as they arrive and leave, until Ctrl-C or --for SECONDS.
#include "KxsysError.h"
#include "cli/Command.h"
#include "com/ComPtr.h"
#include "filter/WhereOption.h"
#include "host/ExpertSession.h"
#include "host/Interrupt.h"
#include "host/PlugPlaySink.h"
#include "report/JsonOutput.h"
#include "report/TableOutput.h"
#include "report/ValueText.h"
#include "report/WallClock.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>

namespace kxsys {
namespace {

const OptionSpec kForOption{"--for", true, R"(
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

// Which events pass the --where conditions: arrivals whose properties meet them all, and
// removals of items that met them (at the start or when they arrived).
class WatchFilter {
public:
    WatchFilter(std::vector<WhereCondition> conditions, const std::vector<DeviceRecord> &present)
        : conditions_(std::move(conditions)) {
        for (const DeviceRecord &device : present)
            if (meetsAll(conditions_, device))
                matched_.insert(device.item);
    }

    // device is empty when the arrived device could no longer be read; only an unfiltered watch
    // shows such an arrival.
    bool admitsArrival(const std::string &item, const std::optional<DeviceRecord> &device) {
        if (conditions_.empty())
            return true;
        if (!device || !meetsAll(conditions_, *device))
            return false;
        std::lock_guard<std::mutex> guard(mutex_);
        matched_.insert(item);
        return true;
    }

    bool admitsRemoval(const std::string &item) {
        if (conditions_.empty())
            return true;
        std::lock_guard<std::mutex> guard(mutex_);
        return matched_.erase(item) > 0;
    }

private:
    std::vector<WhereCondition> conditions_;
    std::mutex mutex_;
    std::set<std::string> matched_; // items present that met the conditions
};

// Writes the events as text lines or as one JSON object a line. Every event is flushed at once:
// the reader may be a pipe. Events come on the module's worker thread.
class WatchPrinter {
public:
    WatchPrinter(std::ostream &out, bool json) : out_(out), json_(json) {}

    void started(std::optional<double> forSeconds) {
        std::lock_guard<std::mutex> guard(mutex_);
        if (json_) {
            Json line = event("watching");
            if (forSeconds)
                line["seconds"] = *forSeconds;
            out_ << line.dump() << std::endl;
            return;
        }
        out_ << now() << "  watching for device changes";
        if (forSeconds)
            out_ << " for " << *forSeconds << " s";
        out_ << " (Ctrl-C to stop)" << std::endl;
    }

    // device is empty when the arrived device could no longer be looked up.
    void arrival(const std::string &item, const std::optional<DeviceRecord> &device) {
        std::lock_guard<std::mutex> guard(mutex_);
        if (json_) {
            Json line = event("arrival");
            line["item"] = item;
            line["properties"] = device ? deviceJson(*device)["properties"] : Json(nullptr);
            out_ << line.dump() << std::endl;
            return;
        }
        out_ << now() << "  arrival  " << item << '\n';
        if (device)
            printProperties(out_, *device);
        else
            out_ << "  (left again before its properties could be read)\n";
        out_ << std::flush;
    }

    void removal(const std::string &item) {
        std::lock_guard<std::mutex> guard(mutex_);
        if (json_) {
            Json line = event("removal");
            line["item"] = item;
            out_ << line.dump() << std::endl;
            return;
        }
        out_ << now() << "  removal  " << item << std::endl;
    }

    void stopped() {
        std::lock_guard<std::mutex> guard(mutex_);
        if (json_)
            out_ << event("stopped").dump() << std::endl;
        else
            out_ << now() << "  stopped" << std::endl;
    }

private:
    static std::string now() { return timestampText(currentTime()); }
    static Json event(const char *name) { return Json{{"event", name}, {"time", now()}}; }

    std::mutex mutex_;
    std::ostream &out_;
    bool json_;
};

void onChange(WatchPrinter &printer, WatchFilter &filter, IkxSysExpert *expert, ULONG kind,
              const WideString &itemName) {
    const std::string item = toUtf8(itemName);
    if (kind == kxSysDeviceRemoved) {
        if (filter.admitsRemoval(item))
            printer.removal(item); // a removed device can no longer be looked up
        return;
    }
    HRESULT status = S_OK;
    DeviceRecord device = readDevice(expert, itemName, &status);
    const std::optional<DeviceRecord> arrived =
        SUCCEEDED(status) ? std::optional<DeviceRecord>(std::move(device)) : std::nullopt;
    if (filter.admitsArrival(item, arrived))
        printer.arrival(item, arrived);
}

void waitForEnd(std::optional<double> forSeconds) {
    using Clock = std::chrono::steady_clock;
    const auto deadline =
        forSeconds ? Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(*forSeconds))
                   : Clock::time_point::max();
    while (!interruptRequested() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// Withdraws the sink on every way out, so that the worker never outlives the watch.
class AdvisedSink {
public:
    AdvisedSink(ExpertSession &session, IkxSysExpertPlugPlaySink *sink) : session_(session) { session_.advise(sink); }
    AdvisedSink(const AdvisedSink &) = delete;
    AdvisedSink &operator=(const AdvisedSink &) = delete;
    ~AdvisedSink() {
        try {
            session_.advise(nullptr);
        } catch (...) {
        }
    }

private:
    ExpertSession &session_;
};

struct WatchOptions {
    std::optional<double> forSeconds;
    std::vector<WhereCondition> where;
};

int watch(CommandContext &context, const WatchOptions &options) {
    ExpertSession &session = context.session();
    catchInterrupt();
    WatchPrinter printer(context.out, context.invocation.json);
    // The devices already present that meet the conditions: their removals are shown too.
    WatchFilter filter(options.where, options.where.empty() ? std::vector<DeviceRecord>() : session.reportAll());
    ComPtr<PlugPlaySink> sink = ComPtr<PlugPlaySink>::attach(new PlugPlaySink(
        [&printer, &filter](IkxSysExpert *expert, ULONG kind, const WideString &name) {
            try {
                onChange(printer, filter, expert, kind, name);
            } catch (...) {
            }
        }));
    {
        AdvisedSink advised(session, sink.get());
        printer.started(options.forSeconds); // from here on every change is seen
        waitForEnd(options.forSeconds);
    }
    printer.stopped();
    return 0;
}

CommandRun prepare(const Invocation &invocation) {
    WatchOptions options;
    if (const std::optional<std::string> seconds = invocation.value(kForOption.name))
        options.forSeconds = parseSeconds(*seconds);
    options.where = whereConditions(invocation);
    return [options](CommandContext &context) { return watch(context, options); };
}

} // namespace

extern const Command watchCommand{
    "watch", "", "", "print devices as they arrive and leave, until Ctrl-C",
    R"(Usage: kxsys watch [OPTIONS] [--for SECONDS] [--where NAME=VALUE]...

Advises a plug-and-play sink and prints every arrival and removal as it
happens: the time, the kind, the item name and, for an arrival, the device's
properties. Ends on Ctrl-C or after --for SECONDS, withdrawing the sink and
stopping the expert. With --json: one JSON object a line, each with "event"
("watching", "arrival", "removal" or "stopped"), "time" and, for a device,
"item" (and "properties" on arrival).

With --where, only arrivals whose properties meet every condition are shown,
and removals of the devices that met them.

To see changes, edit the device file in another terminal while this runs:
the simulated runtime notices the change on its own.
)",
    {&kForOption, &kWhereOption}, prepare};

} // namespace kxsys
