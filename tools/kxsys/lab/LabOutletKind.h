// What `kxsys lab` knows of an outlet: its options, and from the command line whether and how
// to attach it. Each outlet's folder defines one (the terminal's: lab/view/TerminalOutletKind);
// commands/lab.cpp lists them, one line each.
#pragma once

#include "options/Invocation.h"
#include "lab/model/LabOutlet.h"

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace kxsys::lab {

// What an outlet is made with once the run starts.
struct LabRunContext {
    std::string root;   // the topic root
    std::string station; // --station NAME, or "" for every station
    std::string broker; // the broker as the messages name it, "mqtt://HOST:PORT"
    std::ostream &out;
    std::ostream &err;
    // Set once every outlet is made: whether the run goes on after the lab was first whole.
    const bool *runsUntilStopped = nullptr;
};

// Makes the outlet; may throw SetupError (then the run does not start).
using LabOutletMaker = std::function<std::unique_ptr<LabOutlet>(const LabRunContext &context)>;

struct LabOutletKind {
    // The options this outlet adds to `kxsys lab`.
    const std::vector<const CommandOption *> &(*options)();
    // Reads them (throws UsageError naming the fault); an empty maker when the command line does
    // not ask for this outlet.
    LabOutletMaker (*parse)(const Invocation &invocation);
};

} // namespace kxsys::lab
