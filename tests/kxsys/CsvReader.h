// A CSV reader of the tests' own (RFC 4180: quoted fields, doubled quotes, commas and line
// breaks inside quotes; CRLF or LF between records), to read kxsys's CSV back.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace kxsys::testing {

using CsvRecord = std::vector<std::string>;

// Splits the text in one pass, one character at a time. A blank line gives a record with one empty
// field, and empty text gives no records.
inline std::vector<CsvRecord> readCsv(const std::string &text) {
    std::vector<CsvRecord> records;
    CsvRecord record;
    std::string field;
    // fieldStarted records that a field is pending even while its text is empty, as after a comma
    // or for "".
    bool quoted = false, fieldStarted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // A doubled quote stands for one quote and consumes both characters: "a""b" reads as
            // a"b. A lone quote ends the quoted part.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
                field += text[++i];
            else if (c == '"')
                quoted = false;
            else
                field += c;
        } else if (c == '"') {
            if (!field.empty())
                throw std::runtime_error("quote inside an unquoted field");
            quoted = fieldStarted = true;
        } else if (c == ',') {
            record.push_back(field);
            field.clear();
            fieldStarted = true;
        } else if (c == '\r' || c == '\n') {
            // CR LF counts as one break; without the skip the LF would add an empty record.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            record.push_back(field);
            records.push_back(record);
            record.clear();
            field.clear();
            fieldStarted = false;
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    if (quoted)
        throw std::runtime_error("unterminated quoted field");
    // Stores a last record that has no line break: "a," ends with fieldStarted set and gives two
    // fields, while text ending in a line break adds nothing.
    if (fieldStarted || !field.empty()) {
        record.push_back(field);
        records.push_back(record);
    }
    return records;
}

} // namespace kxsys::testing
