// Any bytes through the terminal, CSV and JSON forms: the terminal form holds no control and no
// invalid UTF-8 and keeps to its width, a CSV cell is never a formula and holds no control but
// inside its quotes, a JSON string parses back to the text (valid UTF-8 given).
#include "report/JsonOutput.h"
#include "text/ControlCharacters.h"
#include "text/CsvText.h"
#include "text/JsonText.h"
#include "text/TerminalText.h"
#include "text/Utf8Scan.h"

#include <string>
#include <string_view>

namespace {

using namespace kxsys;

// The trap ends the process, so the fuzzer keeps the input as a crash, and unlike assert it does
// not depend on NDEBUG.
void require(bool condition, const char *what) {
    if (!condition) {
        __builtin_printf("text fault: %s\n", what);
        __builtin_trap();
    }
}

bool validUtf8(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        const Utf8Step step = nextCodePoint(text, at);
        if (!step.valid)
            return false;
        at += step.length;
    }
    return true;
}

// Invalid UTF-8 counts as a control here, so a false result also proves the text well formed. Only
// controls are looked up in the allowed set; an empty set permits none.
bool holdsControl(std::string_view text, std::string_view allowed) {
    for (size_t at = 0; at < text.size();) {
        const Utf8Step step = nextCodePoint(text, at);
        const bool control = isC0Control(step.code) || isC1Control(step.code) || isLayoutControl(step.code);
        if (!step.valid || (control && allowed.find(char(step.code)) == std::string_view::npos))
            return true;
        at += step.length;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    // The first byte picks a width from 1 to 64 and the rest is the text: 79 gives 16, and 64
    // wraps to 1, so the width is never zero.
    const size_t width = 1 + data[0] % 64;
    const std::string_view text(reinterpret_cast<const char *>(data + 1), size - 1);

    const std::string terminal = terminalText(text);
    require(!holdsControl(terminal, ""), "the terminal form holds no control");
    const std::string cut = terminalText(text, width);
    require(!holdsControl(cut, "") && terminalWidth(cut) <= width, "a cut text keeps to its width");
    if (terminalWidth(terminal) <= width)
        require(cut == terminal, "a text that fits is not cut");

    const std::string cell = csvCell(text);
    std::string_view inner = cell;
    // The size test keeps a lone quote from serving as both ends. The outer quotes come off
    // because a spreadsheet drops them too: a cell of "=1+1" in quotes would still be read as a
    // formula.
    if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"')
        inner = inner.substr(1, inner.size() - 2);
    require(inner.empty() || std::string_view("=+-@\t\r").find(inner.front()) == std::string_view::npos,
            "a cell is never a formula");
    require(!holdsControl(inner, "\n\t"), "a cell holds no control but line feeds and tabs");
    require(cell.find_first_of(",\"\n") == std::string::npos || cell.front() == '"', "a cell that needs quotes has them");

    std::string json;
    appendJsonString(json, text);
    require(!holdsControl(json, ""), "a JSON string holds no raw control");
    // With exceptions turned off a failed parse returns a discarded value, which is not a string,
    // so the next check reports it.
    const Json parsed = Json::parse(json, nullptr, false);
    require(parsed.is_string(), "a JSON string parses");
    // Malformed bytes cannot come back unchanged, since the JSON was just shown to be valid UTF-8,
    // so equality is asked only of valid input.
    if (validUtf8(text))
        require(parsed.get<std::string>() == text, "and reads back as the text");
    require(jsonText(parsed) == json || !validUtf8(text), "one escape for both JSON writers");
    return 0;
}
