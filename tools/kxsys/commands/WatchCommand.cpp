/*
 * Prints device changes until an interrupt or a time limit. The sink's callback hands each change
 * to onChange, which asks the filter whether it passes and then gives it to the printer, while the
 * calling thread waits in waitForEnd. The printer is used from both threads. The filter and the
 * printer must outlive the period in which the sink is advised.
 */
#include "commands/Commands.h"

#include "com/ComPtr.h"
#include "commands/WatchFilter.h"
#include "commands/WatchPrinter.h"
#include "host/Interrupt.h"
#include "host/PlugPlaySink.h"

#include <chrono>
#include <thread>

namespace kxsys {
namespace {

void onChange(WatchPrinter &printer, WatchFilter &filter, IkxSysExpert *expert, ULONG kind,
              const WideString &itemName) {
    const std::string item = toUtf8(itemName);
    if (kind == kxSysDeviceRemoved) {
        if (filter.admitsRemoval(item))
            printer.removal(item); // a removed device can no longer be looked up
        return;
    }
    // A failed read becomes an empty optional instead of an error, because the device may have
    // left between the notice and this lookup.
    HRESULT status = S_OK;
    DeviceRecord device = readDevice(expert, itemName, &status);
    const std::optional<DeviceRecord> arrived =
        SUCCEEDED(status) ? std::optional<DeviceRecord>(std::move(device)) : std::nullopt;
    if (filter.admitsArrival(item, arrived))
        printer.arrival(item, arrived);
}

void waitForEnd(std::optional<double> forSeconds) {
    using Clock = std::chrono::steady_clock;
    // Without a limit the deadline is the clock's largest value, so only an interrupt ends the
    // loop. A limit of 2.5 is taken as 2.5 seconds and cast to clock ticks. Both conditions are
    // polled about every 20 ms.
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
            // Destructors are noexcept by default, so an exception leaving this one would end the
            // program.
            session_.advise(nullptr);
        } catch (...) {
        }
    }

private:
    ExpertSession &session_;
};

} // namespace

int runWatch(ExpertSession &session, const Options &options, std::ostream &out) {
    catchInterrupt();
    WatchPrinter printer(out, options.json);
    // The devices already present that meet the conditions: their removals are shown too.
    WatchFilter filter(options.where, options.where.empty() ? std::vector<DeviceRecord>() : session.reportAll());
    ComPtr<PlugPlaySink> sink = ComPtr<PlugPlaySink>::adopt(new PlugPlaySink(
        [&printer, &filter](IkxSysExpert *expert, ULONG kind, const WideString &name) {
            // Keeps exceptions from passing through the sink into the module that called it; the
            // watch goes on with the next change.
            try {
                onChange(printer, filter, expert, kind, name);
            } catch (...) {
            }
        }));
    {
        // The inner scope withdraws the sink before stopped() writes its line and before the
        // objects captured by the callback are destroyed.
        AdvisedSink advised(session, sink.get());
        printer.started(options.forSeconds); // from here on every change is seen
        waitForEnd(options.forSeconds);
    }
    printer.stopped();
    return 0;
}

} // namespace kxsys
