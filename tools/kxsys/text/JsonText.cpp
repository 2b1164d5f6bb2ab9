#include "text/JsonText.h"

#include "text/ControlCharacters.h"
#include "text/Utf8Scan.h"

#include <cstdio>

namespace kxsys {
namespace {

void appendUnicodeEscape(std::string &out, char32_t code) {
    char text[8];
    std::snprintf(text, sizeof text, "\\u%04x", unsigned(code));
    out += text;
}

// Outside a string a JSON text has no DEL and no character beyond ASCII: every DEL, C1 or layout
// control in the dump stands in a string, where its escape means the same.
std::string escapeControls(std::string dumped) {
    size_t at = 0;
    while (at < dumped.size() && static_cast<unsigned char>(dumped[at]) < 0x7F)
        ++at;
    if (at == dumped.size())
        return dumped;
    std::string out(dumped, 0, at);
    out.reserve(dumped.size());
    const std::string_view text(dumped);
    while (at < text.size()) {
        const Utf8Step step = nextCodePoint(text, at);
        if (step.valid && (step.code == 0x7F || isC1Control(step.code) || isLayoutControl(step.code)))
            appendUnicodeEscape(out, step.code);
        else
            out.append(text.substr(at, step.length));
        at += step.length;
    }
    return out;
}

bool isMarkup(char32_t c) { return c == '<' || c == '>' || c == '&'; }

// Most of a lab's texts are printable ASCII without quotes or backslashes: taken a byte at a time.
bool isPlainAscii(unsigned char byte, JsonMarkup markup) {
    return byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\' &&
           !(markup == JsonMarkup::Escaped && isMarkup(byte));
}

} // namespace

std::string jsonText(const nlohmann::ordered_json &json, int indent) {
    return escapeControls(json.dump(indent, ' ', false, nlohmann::detail::error_handler_t::replace));
}

void appendJsonString(std::string &out, std::string_view text, JsonMarkup markup) {
    out += '"';
    size_t plain = 0; // the start of the run of characters that need no escape
    for (size_t at = 0; at < text.size();) {
        if (isPlainAscii(static_cast<unsigned char>(text[at]), markup)) {
            ++at;
            continue;
        }
        const Utf8Step step = nextCodePoint(text, at);
        const char32_t c = step.code;
        const bool escaped = !step.valid || c < 0x20 || c == 0x7F || c == '"' || c == '\\' || isC1Control(c) ||
                             isLayoutControl(c) || (markup == JsonMarkup::Escaped && isMarkup(c));
        if (!escaped) {
            at += step.length;
            continue;
        }
        out.append(text.substr(plain, at - plain));
        at += step.length;
        plain = at;
        if (!step.valid) {
            out += "\xEF\xBF\xBD"; // U+FFFD, as the library writes an invalid byte
            continue;
        }
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: appendUnicodeEscape(out, c);
        }
    }
    out.append(text.substr(plain));
    out += '"';
}

} // namespace kxsys
