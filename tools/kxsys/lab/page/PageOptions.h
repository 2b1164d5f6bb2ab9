// The page's options of `kxsys lab`: --serve [ADDR:]PORT and how the page is protected.
#pragma once

#include "options/Invocation.h"
#include "options/CommandOption.h"
#include "lab/page/ServeSettings.h"

#include <optional>
#include <vector>

namespace kxsys::lab::page {

const std::vector<const CommandOption *> &pageOptions();

// nullopt without --serve; throws UsageError for a wrong value or a page that would be reachable
// from other machines unprotected (exit status 2).
std::optional<ServeSettings> serveSettings(const Invocation &invocation);

} // namespace kxsys::lab::page
