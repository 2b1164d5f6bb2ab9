#include "text/CsvText.h"

#include "text/ControlCharacters.h"
#include "text/TerminalText.h"
#include "text/Utf8Scan.h"

namespace kxsys {
namespace {

bool startsFormula(std::string_view text) {
    return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

// The terminal's escapes, keeping the line feeds and tabs a quoted cell may hold.
std::string escapedCell(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t plain = 0;
    for (size_t at = 0; at < text.size();) {
        const Utf8Step step = nextCodePoint(text, at);
        const bool kept = step.valid && (step.code == '\n' || step.code == '\t' ||
                                         !(isC0Control(step.code) || isC1Control(step.code) || isLayoutControl(step.code)));
        if (!kept) {
            out.append(text.substr(plain, at - plain));
            out += terminalText(text.substr(at, step.length));
            plain = at + step.length;
        }
        at += step.length;
    }
    out.append(text.substr(plain));
    return out;
}

} // namespace

std::string csvCell(std::string_view text) {
    std::string cell = (startsFormula(text) ? "'" : "") + escapedCell(text);
    if (cell.find_first_of(",\"\r\n") == std::string::npos)
        return cell;
    std::string quoted = "\"";
    for (char c : cell) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

} // namespace kxsys
