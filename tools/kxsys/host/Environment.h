// The process environment that the module and its runtime library read.
#pragma once

#include <string>

namespace kxsys {

inline constexpr const char kDevicesVariable[] = "ZUVORNU_DEVICES";

// Empty when unset.
std::string environmentValue(const char *name);

// Sets it for this process and the libraries it loads afterwards.
void setEnvironmentValue(const char *name, const std::string &value);

} // namespace kxsys
