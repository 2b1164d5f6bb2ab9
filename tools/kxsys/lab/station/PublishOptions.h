// The options of `kxsys publish`: the broker's, this station's name and the device conditions.
#pragma once

#include "options/Invocation.h"
#include "filter/WhereCondition.h"
#include "lab/session/BrokerAccess.h"

#include <string>
#include <vector>

namespace kxsys::lab {

struct PublishOptions {
    BrokerAccess broker;
    std::string station; // --station; default: the host name
    std::string root;    // --root
    std::vector<WhereCondition> where;
    bool replace = false; // --replace: take the station over from another publisher
};

const std::vector<const CommandOption *> &publishOptionList();

// Throws UsageError naming the fault.
PublishOptions publishOptions(const Invocation &invocation);

} // namespace kxsys::lab
