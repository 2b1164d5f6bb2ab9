// Untrusted text as one CSV cell (RFC 4180) that a spreadsheet shows and never evaluates: a cell
// beginning with '=', '+', '-', '@', a tab or a carriage return is prefixed with "'"; controls
// are escaped as on a terminal but for line feeds and tabs, which the quoting keeps.
#pragma once

#include <string>
#include <string_view>

namespace kxsys {

std::string csvCell(std::string_view text);

} // namespace kxsys
