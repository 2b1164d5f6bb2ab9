#include "lab/LabRun.h"

#include "KxsysError.h"
#include "host/StopRequest.h"
#include "lab/model/LabFeed.h"
#include "lab/session/BrokerOptions.h"
#include "lab/session/ClientId.h"
#include "lab/session/MqttSession.h"
#include "text/TerminalText.h"

#include <algorithm>

namespace kxsys::lab {
namespace {

constexpr auto kRetainedSetTimeout = std::chrono::seconds(60);

const CommandOption kMaxMessageOption{"--max-message", true, R"(
  --max-message SIZE
                   skip, with a warning, a message larger than SIZE bytes
                   (K or M after it: 1024 or 1048576 bytes; default: 256K)
)"};

void rethrowOutletFailure(const LabFeed &feed) {
    if (const std::exception_ptr failure = feed.outletFailure())
        std::rethrow_exception(failure);
    if (const std::string failure = feed.failure(); !failure.empty())
        throw SetupError(failure);
}

} // namespace

std::vector<const CommandOption *> labRunOptionList(const std::vector<const LabOutletKind *> &kinds) {
    std::vector<const CommandOption *> options = brokerOptions();
    options.push_back(&kMaxMessageOption);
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
    if (const std::optional<std::string> size = invocation.value(kMaxMessageOption.name))
        options.limits.maxBytes = messageBytes(*size);
    options.broker.maximumPacketSize = maximumPacketSize(options.limits);
    for (const LabOutletKind *kind : kinds)
        if (LabOutletMaker maker = kind->parse(invocation))
            options.outlets.push_back(std::move(maker));
    return options;
}

int runLab(const LabRunOptions &options, std::ostream &out, std::ostream &err) {
    catchStopRequests();
    bool runsUntilStopped = false;
    const LabRunContext context{options.root, options.station, options.broker.url.text(), out, err, &runsUntilStopped};
    std::vector<std::unique_ptr<LabOutlet>> outlets;
    std::vector<LabOutlet *> attached;
    for (const LabOutletMaker &make : options.outlets) {
        outlets.push_back(make(context));
        attached.push_back(outlets.back().get());
    }
    const bool untilStopped = std::any_of(attached.begin(), attached.end(),
                                          [](const LabOutlet *outlet) { return !outlet->finishedWhenWhole(); });
    runsUntilStopped = untilStopped;

    const bool properties = std::any_of(attached.begin(), attached.end(),
                                        [](const LabOutlet *outlet) { return outlet->readsProperties(); });
    LabFeed feed(LabFeedOptions{options.root, options.station, untilStopped,
                                properties ? PropertiesText::Keep : PropertiesText::Drop, options.limits},
                 attached, err);
    MqttSession session(options.broker, clientId("lab"), std::nullopt, feed.handlers());
    if (!session.setupWarning().empty())
        err << "kxsys: warning: " << session.setupWarning() << std::endl;
    feed.attach(session);
    session.start();
    if (!feed.waitUntilWhole(kRetainedSetTimeout))
        throw SetupError("the broker " + session.brokerText() + " did not deliver its retained messages");
    rethrowOutletFailure(feed);
    if (feed.receivedNothing())
        err << "kxsys: note: the broker " << session.brokerText() << " holds nothing under "
            << terminalText(options.root, 160) << "/ that this user may read" << std::endl;
    if (untilStopped)
        waitForStop();
    session.disconnect();
    if (untilStopped)
        feed.stopped();
    rethrowOutletFailure(feed);
    stopCompleted();
    return 0;
}

} // namespace kxsys::lab
