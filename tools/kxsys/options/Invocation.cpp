/*
 * Looks up the values given for an option; a repeated option's last value wins.
 */
#include "options/Invocation.h"

namespace kxsys {

const std::vector<std::string> &Invocation::values(std::string_view option) const {
    // Static, so that the returned reference outlives the call.
    static const std::vector<std::string> kNone;
    const auto found = given.find(option);
    return found == given.end() ? kNone : found->second;
}

std::optional<std::string> Invocation::value(std::string_view option) const {
    const std::vector<std::string> &all = values(option);
    return all.empty() ? std::nullopt : std::optional<std::string>(all.back());
}

} // namespace kxsys
