// Rows of texts laid out for people (columns two blanks apart) and for spreadsheets (CSV), shared
// by the inventory and the lab, whose rows are the inventory's columns and a few more.
#pragma once

#include "text/TerminalText.h"

#include <algorithm>
#include <array>
#include <ostream>
#include <string>
#include <vector>

namespace kxsys {

// Characters, not bytes, so that a name with accents lines up: UTF-8 continuation bytes take no room.
size_t displayWidth(const std::string &text);

// One CSV cell (text/CsvText.h): quoted as RFC 4180 says, never a formula, controls escaped.
std::string csvField(const std::string &text);

// A table's cell is at most this wide; CSV and JSON hold the whole text.
constexpr size_t kTableCellWidth = 48;

// Each row on a line, every column as wide as its widest text and two blanks apart; an empty last
// column leaves no trailing blanks. Every text is escaped for the terminal and cut to
// kTableCellWidth, so that no text ends a row or widens every row.
template <size_t Columns> void printAlignedRows(std::ostream &out, const std::vector<std::array<std::string, Columns>> &rows) {
    std::vector<std::array<std::string, Columns>> cells(rows.size());
    std::array<size_t, Columns> widths{};
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t i = 0; i < Columns; ++i) {
            cells[r][i] = terminalText(rows[r][i], kTableCellWidth);
            widths[i] = std::max(widths[i], terminalWidth(cells[r][i]));
        }
    std::string text;
    for (const auto &row : cells) {
        text.clear();
        for (size_t i = 0; i < Columns; ++i) {
            text += row[i];
            if (i + 1 < Columns)
                text.append(widths[i] - terminalWidth(row[i]) + 2, ' ');
        }
        text.erase(text.find_last_not_of(' ') + 1);
        out << text << '\n';
    }
}

} // namespace kxsys
