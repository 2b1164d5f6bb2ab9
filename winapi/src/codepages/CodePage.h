#pragma once
#include "codepages/CodePageTables.h"

#include <cstddef>
#include <cstdint>

namespace winapi::codepages {

// Character-by-character conversion of one Windows code page, with the system's substitutions.
class CodePage {
public:
    explicit CodePage(const CodePageTables &tables) : tables_(tables) {}

    uint32_t id() const { return tables_.id; }
    bool isLeadByte(uint8_t byte) const { return hasBit(tables_.leadBytes, byte); }

    struct Decoded {
        char16_t unit;
        uint8_t consumed; // a lead byte takes the next byte too unless that is NUL or missing
        bool valid;       // false for a substitute the system would refuse with MB_ERR_INVALID_CHARS
    };
    // Decodes the character at `bytes`; `available` >= 1.
    Decoded decode(const uint8_t *bytes, size_t available) const;

    struct Encoded {
        uint8_t bytes[2];
        uint8_t length; // 0: the unit has no character here
        bool exact;     // false for a best-fit stand-in
    };
    Encoded encode(char16_t unit) const;

private:
    static bool hasBit(const uint32_t (&bits)[8], uint8_t byte) { return (bits[byte >> 5] >> (byte & 31)) & 1u; }

    const CodePageTables &tables_;
};

// Null for a code page the stand-in does not know; 0 (CP_ACP) is Windows-1252.
const CodePage *findCodePage(uint32_t id);

} // namespace winapi::codepages
