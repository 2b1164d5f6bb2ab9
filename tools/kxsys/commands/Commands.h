// The commands, each given a started expert and its output stream; each answers the exit status.
#pragma once

#include "cli/Options.h"
#include "host/ExpertSession.h"

#include <ostream>

namespace kxsys {

int runInfo(ExpertSession &session, const Options &options, std::ostream &out);
int runList(ExpertSession &session, const Options &options, std::ostream &out);
int runReport(ExpertSession &session, const Options &options, std::ostream &out);
int runInventory(ExpertSession &session, const Options &options, std::ostream &out);
int runGet(ExpertSession &session, const Options &options, std::ostream &out);
int runWatch(ExpertSession &session, const Options &options, std::ostream &out);

} // namespace kxsys
