// JSON for programs that may show it to people: as the JSON library writes it, and C1 and layout
// controls written as \uNNNN too (JSON requires escapes only for C0), invalid UTF-8 replaced.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace kxsys {

// json.dump(indent), with those escapes (the report's Json is this ordered form).
std::string jsonText(const nlohmann::ordered_json &json, int indent = -1);

// Whether '<', '>' and '&' are escaped too: JSON a page serves then never reads as markup.
enum class JsonMarkup { Kept, Escaped };

// text as a JSON string, quotes included, appended to out.
void appendJsonString(std::string &out, std::string_view text, JsonMarkup markup = JsonMarkup::Kept);

} // namespace kxsys
