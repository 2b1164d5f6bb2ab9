// Rows of texts laid out for people (columns two blanks apart) and for spreadsheets (CSV), shared
// by the inventory and the lab, whose rows are the inventory's columns and a few more.
#pragma once

#include <algorithm>
#include <array>
#include <ostream>
#include <string>
#include <vector>

namespace kxsys {

// Characters, not bytes, so that a name with accents lines up: UTF-8 continuation bytes take no room.
size_t displayWidth(const std::string &text);

// RFC 4180: a field holding a comma, a double quote or a line break is quoted, its quotes doubled.
std::string csvField(const std::string &text);

// Each row on a line, every column as wide as its widest text and two blanks apart; an empty last
// column leaves no trailing blanks.
template <size_t Columns> void printAlignedRows(std::ostream &out, const std::vector<std::array<std::string, Columns>> &rows) {
    std::array<size_t, Columns> widths{};
    for (const auto &row : rows)
        for (size_t i = 0; i < Columns; ++i)
            widths[i] = std::max(widths[i], displayWidth(row[i]));
    std::string text;
    for (const auto &row : rows) {
        text.clear();
        for (size_t i = 0; i < Columns; ++i) {
            text += row[i];
            if (i + 1 < Columns)
                text.append(widths[i] - displayWidth(row[i]) + 2, ' ');
        }
        text.erase(text.find_last_not_of(' ') + 1);
        out << text << '\n';
    }
}

} // namespace kxsys
