// A station's name: one level of the lab's topics, so letters, digits, '.', '_' and '-' only
// (never '/', '+' or '#', which would change which topics it names).
#pragma once

#include <string>

namespace kxsys::lab {

bool isStationName(const std::string &name);

// This machine's host name, the station's name when none is given.
std::string hostStationName();

} // namespace kxsys::lab
