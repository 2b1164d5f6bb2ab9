/*
 * Turns the command line into options and outlet makers, then runs one lab session from first
 * message to exit status. Each outlet is made, the feed is built over them, and the session gets
 * the feed's handlers, so what the broker delivers reaches the outlets through the feed. The
 * outlets decide the mode: when each one is finished once the lab is whole, the run is one-shot
 * and returns 0, 1 or 3; otherwise it goes on until a stop and returns 0. Failures are picked up
 * between the phases and thrown from here.
 */
#include "lab/LabRun.h"

#include "KxsysError.h"
#include "host/StopRequest.h"
#include "lab/model/LabFeed.h"
#include "lab/session/BrokerOptions.h"
#include "lab/session/ClientId.h"
#include "lab/session/MqttSession.h"
#include "text/TerminalText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kxsys::lab {
namespace {

// However long the broker goes on delivering, a first retained set ends by then.
constexpr auto kRetainedSetCap = std::chrono::seconds(120);
// How long the following loop waits at most between two ticks of the feed.
constexpr auto kTickPeriod = std::chrono::milliseconds(250);

const CommandOption kWaitOption{"--wait", true, R"(
  --wait SECONDS   how long a lab that is not whole yet (a station's status
                   or some of its devices missing) is waited for after the
                   broker's last message (default: 3)
)"};

// Fractions count down to the millisecond and the rest is cut off: "0.25" gives 250 ms, "0.0005"
// gives 0.
std::chrono::milliseconds waitOption(const Invocation &invocation) {
    const std::optional<std::string> text = invocation.value(kWaitOption.name);
    if (!text)
        return std::chrono::seconds(3);
    char *end = nullptr;
    const double seconds = std::strtod(text->c_str(), &end);
    // An empty text must be refused by itself, since strtod then stops at its start, which is also
    // its end. "3s" stops before the end and is refused too. NaN would pass both range
    // comparisons, so isfinite has to catch it. The bounds also keep the cast below in range.
    if (text->empty() || end != text->c_str() + text->size() || !std::isfinite(seconds) || seconds < 0 ||
        seconds > 3600)
        throw UsageError("--wait needs a number of seconds from 0 to 3600, not '" + *text + "'");
    return std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
}

const CommandOption kMaxMessageOption{"--max-message", true, R"(
  --max-message SIZE
                   skip, with a warning, a message larger than SIZE bytes
                   (K or M after it: 1024 or 1048576 bytes; default: 256K)
)"};

// The outlet's own exception goes first and keeps its type; the feed's text becomes a SetupError.
// Returns normally when there is neither.
void rethrowOutletFailure(const LabFeed &feed) {
    if (const std::exception_ptr failure = feed.outletFailure())
        std::rethrow_exception(failure);
    if (const std::string failure = feed.failure(); !failure.empty())
        throw SetupError(failure);
}

// One line per short station; the exit status of a one-shot lab: 3 when short, 1 when no
// station's status came at all.
int reportShortLab(const LabFeed &feed, const std::string &broker, const std::string &station, bool following,
                   std::ostream &err) {
    // The case with a named station comes first: there the message can name it, while the general
    // hint about wildcards would not fit. When following, only the wording changes; the returned
    // status is the same and the caller ignores it.
    if (!feed.anyStatus() && !station.empty()) {
        err << "kxsys: " << (following ? "warning: " : "") << "no status of the station " << station
            << " arrived from " << broker << std::endl;
        return 1;
    }
    if (!feed.anyStatus()) {
        err << "kxsys: " << (following ? "warning: " : "") << "no station's status arrived from " << broker
            << "; a broker that keeps retained messages for exact topics only (not for wildcard"
               " subscriptions) is the likely cause, or no station ever published there"
            << std::endl;
        return 1;
    }
    const std::vector<std::string> warnings = feed.shortWarnings();
    for (const std::string &warning : warnings)
        err << "kxsys: warning: " << warning << std::endl;
    return warnings.empty() ? 0 : 3;
}

} // namespace

std::vector<const CommandOption *> labRunOptionList(const std::vector<const LabOutletKind *> &kinds) {
    std::vector<const CommandOption *> options = brokerOptions();
    options.push_back(&kWaitOption);
    options.push_back(&kMaxMessageOption);
    // Options are compared by address, so an object shared by two kinds is listed once, at its
    // first place.
    for (const LabOutletKind *kind : kinds)
        for (const CommandOption *option : kind->options())
            if (std::find(options.begin(), options.end(), option) == options.end())
                options.push_back(option);
    return options;
}

LabRunOptions labRunOptions(const Invocation &invocation, const std::vector<const LabOutletKind *> &kinds) {
    LabRunOptions options;
    options.broker = brokerAccess(invocation);
    options.root = rootTopic(invocation);
    options.station = stationOption(invocation).value_or(std::string());
    options.wait = waitOption(invocation);
    if (const std::optional<std::string> size = invocation.value(kMaxMessageOption.name))
        options.limits.maxBytes = messageBytes(*size);
    // Has to follow the reading of --max-message, because the packet size asked of the broker is
    // derived from the final limits.
    options.broker.maximumPacketSize = maximumPacketSize(options.limits);
    // A kind whose parse gives an empty maker was not asked for and adds no outlet.
    for (const LabOutletKind *kind : kinds)
        if (LabOutletMaker maker = kind->parse(invocation))
            options.outlets.push_back(std::move(maker));
    return options;
}

int runLab(const LabRunOptions &options, std::ostream &out, std::ostream &err) {
    catchStopRequests();
    // The outlets receive a pointer to this flag before its value is known: it is still false
    // while they are being made and is settled only after all of them have been asked.
    bool runsUntilStopped = false;
    const LabRunContext context{options.root, options.station, options.broker.url.text(), out, err, &runsUntilStopped};
    std::vector<std::unique_ptr<LabOutlet>> outlets;
    // Plain pointers for the feed; ownership stays in the vector above. Declaration order matters
    // here: session, feed and outlets are destroyed in that order, each before what it uses.
    std::vector<LabOutlet *> attached;
    for (const LabOutletMaker &make : options.outlets) {
        outlets.push_back(make(context));
        attached.push_back(outlets.back().get());
    }
    const bool untilStopped = std::any_of(attached.begin(), attached.end(),
                                          [](const LabOutlet *outlet) { return !outlet->finishedWhenWhole(); });
    runsUntilStopped = untilStopped;

    // One outlet that reads properties is enough to keep them for the whole feed; otherwise their
    // text is dropped.
    const bool properties = std::any_of(attached.begin(), attached.end(),
                                        [](const LabOutlet *outlet) { return outlet->readsProperties(); });
    LabFeed feed(LabFeedOptions{options.root, options.station, untilStopped,
                                properties ? PropertiesText::Keep : PropertiesText::Drop, options.wait,
                                options.limits},
                 attached, err);
    MqttSession session(options.broker, clientId("lab"), std::nullopt, feed.handlers());
    if (!session.setupWarning().empty())
        err << "kxsys: warning: " << session.setupWarning() << std::endl;
    feed.attach(session);
    session.start();
    // False can also mean that an outlet or the feed failed, so that cause is thrown first, and
    // the broker is blamed only when there is none.
    if (!feed.runUntilWhole(kRetainedSetCap)) {
        rethrowOutletFailure(feed);
        throw SetupError("the broker " + session.brokerText() + " did not end its retained messages");
    }
    rethrowOutletFailure(feed);
    if (feed.receivedNothing())
        err << "kxsys: note: the broker " << session.brokerText() << " holds nothing under "
            << terminalText(options.root, 160) << "/ that this user may read" << std::endl;
    const int status = reportShortLab(feed, session.brokerText(), options.station, untilStopped, err);
    // An outlet's failure ends the loop as a stop does; it is thrown after the disconnect.
    if (untilStopped)
        while (!stopRequested() && !feed.outletFailure()) {
            waitForStop(StopClock::now() + kTickPeriod);
            feed.tick();
        }
    // The session is disconnected before the outlets are told of the stop. The check that follows
    // also catches a failure raised during stopped().
    session.disconnect();
    if (untilStopped)
        feed.stopped();
    rethrowOutletFailure(feed);
    stopCompleted();
    return untilStopped ? 0 : status;
}

} // namespace kxsys::lab
