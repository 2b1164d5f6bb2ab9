// `kxsys lab`: builds the lab model, attaches the outlets the command line asked for and feeds
// them until the lab was first whole (when every outlet is then done) or until the stop.
#pragma once

#include "lab/LabOutletKind.h"
#include "lab/codec/MessageLimits.h"
#include "lab/session/BrokerAccess.h"

#include <chrono>
#include <ostream>
#include <vector>

namespace kxsys::lab {

struct LabRunOptions {
    BrokerAccess broker;
    std::string root;
    std::string station; // --station: this station alone
    std::chrono::milliseconds wait{3000}; // --wait: for a lab not whole, after the broker's last message
    MessageLimits limits; // --max-message
    std::vector<LabOutletMaker> outlets;
};

// Reads the broker's options and every outlet kind's; throws UsageError.
LabRunOptions labRunOptions(const Invocation &invocation, const std::vector<const LabOutletKind *> &kinds);
// The broker's options, then every kind's.
std::vector<const CommandOption *> labRunOptionList(const std::vector<const LabOutletKind *> &kinds);

// Exit status 0; 3 when a one-shot lab stayed short (a station's status or devices missing after
// the wait), 1 when no station's status arrived at all. Throws SetupError, one line, when the
// broker cannot be reached, refuses the subscription, or delivers no whole retained set (the
// one-shot run connects once).
int runLab(const LabRunOptions &options, std::ostream &out, std::ostream &err);

} // namespace kxsys::lab
