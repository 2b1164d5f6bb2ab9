#include "lab/view/TerminalOutlet.h"

#include "lab/codec/StationMessages.h"
#include "text/JsonText.h"

#include <stdexcept>

namespace kxsys::lab {
namespace {

// The lab has nothing the command line asks for: exit status 1 with the message.
class NothingToShow : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace

TerminalOutlet::TerminalOutlet(const TerminalOptions &options, const LabRunContext &context)
    : options_(options), selection_{options.stations, options.states, options.where}, broker_(context.broker),
      root_(context.root), station_(context.station), out_(context.out), err_(context.err),
      runsUntilStopped_(context.runsUntilStopped) {}

void TerminalOutlet::whole(const LabModel &lab, bool first) {
    if (!first)
        return; // a reconnection's changes were shown as they came
    if (options_.watch)
        printWatching();
    else
        printLab(lab);
}

void TerminalOutlet::printLab(const LabModel &lab) {
    const std::vector<LabLine> lines = labLines(lab.stations(), selection_);
    if (lines.empty()) {
        if (runsUntilStopped_ && *runsUntilStopped_) { // another outlet goes on: say why, and keep running
            err_ << "kxsys: " << emptyReason(lab) << std::endl;
            return;
        }
        throw NothingToShow(emptyReason(lab));
    }
    if (options_.json) {
        writeLabJson(out_, lines);
    } else if (options_.csv) {
        printLabCsv(out_, lines);
    } else {
        printLabTable(out_, lines);
        out_.flush();
        err_ << labTotals(lines) << std::endl; // beside the table, never in what a script reads of it
    }
    out_.flush();
}

// Nothing printed, and the cause as a line: a script tests the exit status, a person reads why.
std::string TerminalOutlet::emptyReason(const LabModel &lab) const {
    if (!station_.empty() && lab.stations().empty())
        return "no station " + station_ + " under " + root_ + " on " + broker_;
    if (lab.stations().empty())
        return "no station under " + root_ + " on " + broker_ +
               " (is --root right, and may this user read it? a broker that keeps retained messages for exact"
               " topics only sends a wildcard subscription none)";
    return "nothing in the lab meets the --where conditions";
}

void TerminalOutlet::printWatching() {
    const std::string time = timeNow();
    if (options_.json)
        out_ << jsonText(Json{{"event", "watching"}, {"time", time}, {"broker", broker_}}) << std::endl;
    else
        out_ << time << "  watching the lab on " << broker_ << " (Ctrl-C to stop)" << std::endl;
}

// The watch shows the changes of the selected stations, in their state now, and of the devices
// meeting --where: a device that comes to meet it arrives, one that ceases to leaves.
void TerminalOutlet::changed(const LabChange &change, const LabModel &lab) {
    if (!options_.watch)
        return;
    const auto station = lab.stations().find(change.station);
    if (station == lab.stations().end() || !isSelected(selection_, station->second))
        return;
    const auto selected = [this](const LabDevice *device) { return device && isSelected(selection_, *device); };
    switch (change.kind) {
    case LabChange::Kind::StationOnline: show(ShownChange::Kind::Online, change, nullptr); break;
    case LabChange::Kind::StationOffline:
        show(ShownChange::Kind::Offline, change, nullptr, station->second.lost);
        break;
    case LabChange::Kind::Arrival:
        if (selected(change.device))
            show(ShownChange::Kind::Arrival, change, &change.device->line);
        break;
    case LabChange::Kind::Removal:
        if (selected(change.device))
            show(ShownChange::Kind::Removal, change, nullptr);
        break;
    case LabChange::Kind::Changed: {
        const bool was = selected(change.before);
        const bool is = selected(change.device);
        if (is && (!was || change.before->line != change.device->line))
            show(ShownChange::Kind::Arrival, change, &change.device->line);
        else if (was && !is)
            show(ShownChange::Kind::Removal, change, nullptr);
        break;
    }
    }
}

void TerminalOutlet::show(ShownChange::Kind kind, const LabChange &change, const LabDeviceLine *line, bool lost) {
    printLabChange(out_, ShownChange{kind, change.station, change.item, line, lost}, timeNow(), options_.json);
}

void TerminalOutlet::stopped() {
    if (!options_.watch)
        return;
    const std::string time = timeNow();
    if (options_.json)
        out_ << jsonText(Json{{"event", "stopped"}, {"time", time}}) << std::endl;
    else
        out_ << time << "  stopped" << std::endl;
}

namespace {

LabOutletMaker parseTerminal(const Invocation &invocation) {
    return [options = terminalOptions(invocation)](const LabRunContext &context) {
        return std::make_unique<TerminalOutlet>(options, context);
    };
}

} // namespace

const LabOutletKind terminalOutlet{terminalOptionList, parseTerminal};

} // namespace kxsys::lab
