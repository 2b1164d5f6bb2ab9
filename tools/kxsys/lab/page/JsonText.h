// JSON strings written for the page: station texts are untrusted, so bytes that are no UTF-8 become
// U+FFFD, and '<', '>' and '&' are escaped so that no JSON the page serves reads as markup.
#pragma once

#include <string>
#include <string_view>

namespace kxsys::lab::page {

void appendJsonString(std::string &out, std::string_view text);
std::string jsonString(std::string_view text);

} // namespace kxsys::lab::page
