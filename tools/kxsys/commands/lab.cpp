// kxsys lab: every station's devices as the lab's MQTT broker holds them, through the lab model's
// outlets.
#include "commands/Command.h"
#include "lab/LabRun.h"
#include "lab/view/TerminalOutlet.h"

namespace kxsys {
namespace {

// The outlets of the lab model, each attached when the command line asks for it.
const std::vector<const lab::LabOutletKind *> &outletKinds() {
    static const std::vector<const lab::LabOutletKind *> kKinds = {
        &lab::terminalOutlet,
    };
    return kKinds;
}

CommandRun prepare(const Invocation &invocation) {
    return [options = lab::labRunOptions(invocation, outletKinds())](CommandContext &context) {
        return lab::runLab(options, context.out, context.err);
    };
}

} // namespace

extern const Command labCommand{
    "lab", "", "", "show every station's devices from the lab's MQTT broker",
    R"(Usage: kxsys lab --broker URL [OPTIONS] [--json | --csv] [--watch]

Reads what the stations of a lab publish ('kxsys publish') from its broker and
prints, once the broker has delivered its retained messages, one line per
device: the station, its state (online, offline, or unknown when it has no
status) and the inventory's columns; a station without a device is a line of
its own. --station NAME shows one station. With --watch: arrivals, removals
and stations going online and offline as they come, until Ctrl-C (one JSON
object a line with --json). A message under ROOT that no station wrote is a
warning on standard error, and skipped.
)",
    lab::labRunOptionList(outletKinds()), prepare};

} // namespace kxsys
