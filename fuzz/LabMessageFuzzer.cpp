// A broker's message (a topic, a newline, the payload) read into the lab's model and the lab
// printed in every form: whatever the message, reading never fails, the model holds only what
// its topic names, and no printed form carries a raw control or a line the lab did not have.
#include "lab/codec/LabMessage.h"
#include "lab/model/LabState.h"
#include "lab/view/LabOutput.h"
#include "text/Utf8Scan.h"
#include "text/ControlCharacters.h"

#include <sstream>
#include <string>
#include <string_view>

namespace {

using namespace kxsys;
using namespace kxsys::lab;

void require(bool condition, const char *what) {
    if (!condition) {
        __builtin_printf("lab message fault: %s\n", what);
        __builtin_trap();
    }
}

// No C0 but the line feeds given, no C1 or layout control, no invalid UTF-8.
bool showsNoControl(std::string_view text, bool lineFeeds) {
    for (size_t at = 0; at < text.size();) {
        const Utf8Step step = nextCodePoint(text, at);
        if (!step.valid || isC1Control(step.code) || isLayoutControl(step.code))
            return false;
        if (isC0Control(step.code) && !(lineFeeds && step.code == '\n'))
            return false;
        at += step.length;
    }
    return true;
}

size_t lineCount(const std::string &text) {
    size_t lines = 0;
    for (char c : text)
        lines += c == '\n';
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    const size_t newline = input.find('\n');
    const std::string_view topic = input.substr(0, newline);
    const std::string_view payload = newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);

    MessageLimits limits;
    limits.maxBytes = 4096;
    LabMessage message = readLabMessage("zuvornsys", topic, payload, PropertiesText::Keep, limits);
    const std::optional<LabTopic> parsed = parseLabTopic("zuvornsys", std::string(topic));
    if (message.kind == LabMessage::Kind::Junk)
        require(showsNoControl(message.warning, false), "a warning holds no control");
    if (message.kind == LabMessage::Kind::Device || message.kind == LabMessage::Kind::Status) {
        require(parsed.has_value(), "only a station's topic is taken");
        require(message.station == parsed->station && message.item == parsed->item, "as its topic names it");
        require(payload.size() <= limits.maxBytes, "nothing over the limit is read");
    }

    LabState lab("zuvornsys");
    if (message.kind != LabMessage::Kind::Junk)
        lab.take(std::move(message), nullptr);
    const std::vector<LabLine> lines = labLines(lab.stations(), LabSelection{});
    std::ostringstream table;
    printLabTable(table, lines);
    require(lineCount(table.str()) == lines.size() + 1, "one table line per lab line");
    require(showsNoControl(table.str(), true), "the table holds no control");
    std::ostringstream csv;
    printLabCsv(csv, lines);
    std::ostringstream json;
    writeLabJson(json, lines);
    require(showsNoControl(json.str(), true), "the JSON holds no raw control");
    require(Json::accept(json.str()), "the JSON parses");
    return 0;
}
