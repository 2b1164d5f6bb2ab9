#pragma once
#include <cstddef>
#include <cstdint>

namespace winapi::codepages {

struct CodePair {
    uint16_t from;
    uint16_t to;
};

// One code page as tables: every single byte's unit, the valid double-byte sequences (lead byte in
// the high half), and every unit that encodes to other bytes than its own value (one byte, or two
// with the lead byte in the high half).
struct CodePageTables {
    uint32_t id;
    const char16_t *decode;    // 256 entries; for a lead byte, the unit of an unknown sequence
    uint32_t leadBytes[8];     // bit set per lead byte
    uint32_t invalidBytes[8];  // bit set per single byte the system calls invalid, decoded all the same
    const CodePair *doubleByte; // sorted by `from`
    size_t doubleByteCount;
    const CodePair *encode; // sorted by `from`
    size_t encodeCount;
};

extern const CodePageTables kWindows1252Tables;
extern const CodePageTables kUsAsciiTables;
extern const CodePageTables kShiftJisTables;

} // namespace winapi::codepages
