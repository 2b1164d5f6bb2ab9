// Who the expert says it is: GetExpertID, GetDisplayName, GetShortName and GetVersion, as text.
#pragma once

#include <string>

namespace kxsys {

struct ExpertIdentity {
    std::string id; // "{...}"
    std::string name;
    std::string shortName;
    std::string version;
};

} // namespace kxsys
