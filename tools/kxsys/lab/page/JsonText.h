// JSON strings written for the page: as every command writes station texts (controls escaped,
// bytes that are no UTF-8 replaced), with '<', '>' and '&' escaped too so that no JSON the page
// serves reads as markup.
#pragma once

#include "text/JsonText.h"

#include <string>
#include <string_view>

namespace kxsys::lab::page {

inline void appendJsonString(std::string &out, std::string_view text) {
    kxsys::appendJsonString(out, text, JsonMarkup::Escaped);
}

inline std::string jsonString(std::string_view text) {
    std::string out;
    appendJsonString(out, text);
    return out;
}

} // namespace kxsys::lab::page
