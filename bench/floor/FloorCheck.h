// Before anything is timed: the floor and the module read the same attributes of every node in
// the same order and get the same answers, decide alike whether to list it, and fill bags that
// hold the same values tag by tag. A floor that did less than the module's work would otherwise
// pass for a cheaper implementation of the same thing.
#pragma once

#include <vector>

#include "runtime/iDeviceNode.h"

namespace bench {

// Ends the run with a message at the first node on which the two differ.
void requireSameWork(const std::vector<iDeviceNode *> &nodes);

} // namespace bench
