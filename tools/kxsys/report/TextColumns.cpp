#include "report/TextColumns.h"

#include "text/CsvText.h"

#include <cstdint>

namespace kxsys {

size_t displayWidth(const std::string &text) {
    // Continuation bytes have the form 10xxxxxx: "é" is C3 A9, and only C3 counts, giving 1.
    return size_t(std::count_if(text.begin(), text.end(), [](char c) { return (uint8_t(c) & 0xC0) != 0x80; }));
}

std::string csvField(const std::string &text) { return csvCell(text); }

} // namespace kxsys
