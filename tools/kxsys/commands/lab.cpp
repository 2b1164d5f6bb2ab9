// kxsys lab: every station's devices as the lab's MQTT broker holds them, through the lab model's
// outlets.
#include "commands/Command.h"
#include "lab/LabRun.h"
#include "lab/page/PageOutletKind.h"
#include "lab/record/RecordOutletKind.h"
#include "lab/view/TerminalOutlet.h"

namespace kxsys {
namespace {

// The outlets of the lab model, each attached when the command line asks for it.
const std::vector<const lab::LabOutletKind *> &outletKinds() {
    // Built on the first call, which comes no later than the initialisation of labCommand below,
    // so the list is complete whenever that needs it. It holds addresses, not copies, so the
    // outlets must live as long as the program.
    static const std::vector<const lab::LabOutletKind *> kKinds = {
        &lab::terminalOutlet,
        &lab::pageOutlet,
        &lab::record::recordOutlet,
    };
    // Returning a reference is sound because the vector is static. Both callers, the option list
    // and the parsing, thus see the same kinds; an outlet added above reaches both.
    return kKinds;
}

// Reads the options while preparing and keeps them by value in the returned function, which needs
// no invocation afterwards.
CommandRun prepare(const Invocation &invocation) {
    return [options = lab::labRunOptions(invocation, outletKinds())](CommandContext &context) {
        // The result of runLab becomes the command's exit status. The run uses the context's two
        // streams but not its session, so this command does not ask for the local expert.
        return lab::runLab(options, context.out, context.err);
    };
}

} // namespace

// The option list comes from the same outletKinds() that prepare passes on, which keeps the
// options offered in step with those read.
extern const Command labCommand = Command::named("lab")
    .withSummary("show every station's devices from the lab's MQTT broker")
    .withPage(R"(Usage: kxsys lab --broker URL [OPTIONS] [--json | --csv] [--watch]

Reads what the stations of a lab publish ('kxsys publish') from its broker and
prints, once the lab is whole (every station's status, and as many devices of
its session as it counts), one line per device: the station, its state (online, offline, or unknown when it has no
status; an offline one stopped or lost) and since when, the inventory's
columns and when the device arrived; a station without a device is a line of
its own. The table's totals go to standard error. --station NAME shows one
station. When nothing is left to show (no such station, nothing under ROOT,
nothing meeting --where): a line on standard error, exit status 1. With
--watch: arrivals, removals and stations going online and offline as they
come, until Ctrl-C (one JSON object a line with --json). A message under ROOT that no station wrote is a
warning on standard error, and skipped. A lab still short --wait SECONDS
after the broker's last message is printed with one warning line per short
station and exit status 3; when no station's status arrives, exit status 1.
)")
    .withOptions(lab::labRunOptionList(outletKinds()))
    .preparedBy(prepare);

} // namespace kxsys
