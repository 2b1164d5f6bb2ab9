// kxsys publish: this station's devices on the lab's MQTT broker, until Ctrl-C or SIGTERM.
#include "commands/Command.h"
#include "lab/station/PublishOptions.h"
#include "lab/station/PublishStation.h"

namespace kxsys {
namespace {

// Splits the work in two: publishOptions reads the command line now, and the returned function
// starts the session and publishes. Whatever publishOptions refuses is thus refused before the
// session is asked for.
CommandRun prepare(const Invocation &invocation) {
    // The options are moved into the function's own state, because the function is called after
    // prepare has returned and must not refer back to the invocation.
    return [options = lab::publishOptions(invocation)](CommandContext &context) {
        // Hands over the session by reference, so it has to stay valid until publishStation
        // returns. Only the error stream is passed on, which leaves standard output unused by this
        // command, and the value returned becomes the exit status.
        return lab::publishStation(context.session(), options, context.err);
    };
}

} // namespace

// publishOptionList names the options offered and publishOptions reads them, so an option added to
// one needs its counterpart in the other. The extern gives the constant external linkage, which a
// const at namespace scope lacks by default.
extern const Command publishCommand = Command::named("publish")
    .withSummary("publish this station's devices to the lab's MQTT broker")
    .withPage(R"(Usage: kxsys publish --broker URL [OPTIONS] [--where NAME=VALUE]...

Publishes this station's devices to the lab's MQTT broker and keeps them
current until Ctrl-C or SIGTERM (on Windows also Ctrl-Break and closing the
console). Under ROOT/STATION:
  status         retained: {"state": "online", "since", "expert", "devices",
                 "session", "instance", "started", "host"}; the connection's
                 will sets {"state": "offline", "since": null, ...}, which the
                 broker publishes within 1.5 keep-alive periods by its own
                 clock; a clean stop publishes "offline" with its time
  session        retained: the same as the last online status, which the
                 will does not replace: a station that died still tells
                 how many devices it had
  devices/ITEM   retained: the device as 'kxsys get --json' prints it, with
                 "station", "since" (when this station first saw it) and
                 "session"; a removal deletes it. An offline station's
                 devices stay, as its last known state
  events         {"event": "arrival" | "removal", "item", "time"}
Every connection is a new session: the status counts its devices and each
device message names it. The station reads its own topics while connected:
a device message of another session is cleared (or published again when the
device is present), and a status not its own is answered by its own. It
refuses to start while another run has the station online (--replace takes
it over); of two runs online at once, the one that started later stops. A
lost connection is retried after 1 s, doubling to 30 s. A first connection
that fails, and a publish the broker refuses (MQTT 5), end the command with
status 1 and one line.
)")
    .withOptions(lab::publishOptionList())
    .preparedBy(prepare);

} // namespace kxsys
