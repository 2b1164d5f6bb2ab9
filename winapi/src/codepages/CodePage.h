#pragma once
#include "codepages/CodePageTables.h"

#include <cstddef>
#include <cstdint>

namespace winapi::codepages {

// Character-by-character conversion of one Windows code page, with the system's substitutions.
class CodePage {
public:
    explicit CodePage(const CodePageTables &tables);

    uint32_t id() const { return tables_.id; }
    bool isLeadByte(uint8_t byte) const { return hasBit(tables_.leadBytes, byte); }

    struct Decoded {
        char16_t unit;
        uint8_t consumed; // a lead byte takes the next byte too unless that is NUL or missing
        bool valid;       // false for a substitute the system would refuse with MB_ERR_INVALID_CHARS
    };
    // Decodes the character at `bytes`; `available` >= 1.
    Decoded decode(const uint8_t *bytes, size_t available) const;
    // True for a byte below 0x80 that is its own valid character, which decode would say at
    // greater cost.
    bool decodesToItself(uint8_t byte) const { return byte < 0x80 && ((asciiItself_[byte >> 5] >> (byte & 31)) & 1u) != 0; }

    struct Encoded {
        uint8_t bytes[2];
        uint8_t length; // 0: the unit has no character here
        bool exact;     // false for a best-fit stand-in
    };
    Encoded encode(char16_t unit) const;

private:
    Encoded encodeByTables(char16_t unit) const;

    static bool hasBit(const uint32_t (&bits)[8], uint8_t byte) { return (bits[byte >> 5] >> (byte & 31)) & 1u; }

    const CodePageTables &tables_;
    // Units below 0x80 that stand for their own byte both ways, looked up once: nearly every
    // text the system converts is plain ASCII, and the table search per unit would dominate it.
    uint32_t asciiItself_[4] = {};
};

// The system's ANSI code page, fixed when first asked, as Windows fixes it at process start: 932
// under a Japanese locale (ja_JP), Windows-1252 under any other.
uint32_t systemCodePage();

// Null for a code page the stand-in does not know; 0 (CP_ACP) is the system's ANSI code page.
const CodePage *findCodePage(uint32_t id);

} // namespace winapi::codepages
