/*
 * Converts one character at a time between a code page's bytes and UTF-16 units by binary search
 * in its sorted tables. findCodePage hands out shared, constant instances, and the caller then
 * loops over decode or encode. The constructor runs both table paths over the units below 0x80 and
 * records which ones map to themselves, so that encode can skip the search for them.
 */
#include "codepages/CodePage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace winapi::codepages {
namespace {

// Null when `from` has no pair, an empty table included; the search relies on `pairs` being sorted
// by `from`.
const CodePair *findPair(const CodePair *pairs, size_t count, uint16_t from) {
    const CodePair *end = pairs + count;
    const CodePair *found = std::lower_bound(pairs, end, from, [](const CodePair &p, uint16_t key) { return p.from < key; });
    return found != end && found->from == from ? found : nullptr;
}

} // namespace

CodePage::Decoded CodePage::decode(const uint8_t *bytes, size_t available) const {
    const uint8_t first = bytes[0];
    if (!isLeadByte(first))
        return {tables_.decode[first], 1, !hasBit(tables_.invalidBytes, first)};
    // The lead byte stands alone here, so a terminating NUL is left to be decoded as its own
    // character.
    if (available < 2 || bytes[1] == 0)
        return {tables_.decode[first], 1, false};
    const CodePair *pair = findPair(tables_.doubleByte, tables_.doubleByteCount, static_cast<uint16_t>(first << 8 | bytes[1]));
    return pair != nullptr ? Decoded{static_cast<char16_t>(pair->to), 2, true} : Decoded{tables_.decode[first], 2, false};
}

CodePage::CodePage(const CodePageTables &tables) : tables_(tables) {
    for (char16_t unit = 0; unit < 0x80; ++unit) {
        const Encoded encoded = encodeByTables(unit);
        const uint8_t byte = static_cast<uint8_t>(unit);
        const Decoded decoded = decode(&byte, 1);
        // Both directions must agree, since one bit serves encoding and decoding alike; unit 0x41
        // sets bit 1 of word 2.
        if (encoded.length == 1 && encoded.bytes[0] == unit && encoded.exact && decoded.unit == unit &&
            decoded.consumed == 1 && decoded.valid)
            asciiItself_[unit >> 5] |= 1u << (unit & 31);
    }
}

CodePage::Encoded CodePage::encode(char16_t unit) const {
    if (unit < 0x80 && decodesToItself(static_cast<uint8_t>(unit)))
        return Encoded{{static_cast<uint8_t>(unit), 0}, 1, true};
    return encodeByTables(unit);
}

// A pair's target above 0xFF becomes two bytes, 0x8140 giving 0x81 then 0x40; length 0 tells the
// caller to substitute.
CodePage::Encoded CodePage::encodeByTables(char16_t unit) const {
    Encoded result{{0, 0}, 0, false};
    if (const CodePair *pair = findPair(tables_.encode, tables_.encodeCount, unit)) {
        if (pair->to > 0xFF) {
            result.bytes[0] = static_cast<uint8_t>(pair->to >> 8);
            result.bytes[1] = static_cast<uint8_t>(pair->to);
            result.length = 2;
        } else {
            result.bytes[0] = static_cast<uint8_t>(pair->to);
            result.length = 1;
        }
    } else if (unit <= 0xFF && !isLeadByte(static_cast<uint8_t>(unit)) && tables_.decode[unit] == unit) {
        result.bytes[0] = static_cast<uint8_t>(unit);
        result.length = 1;
    } else {
        return result;
    }
    // Decoding the bytes back tells a true match from a best fit, which comes back as another
    // unit.
    result.exact = decode(result.bytes, result.length).unit == unit;
    return result;
}

namespace {

// The locale's name as the C library reads it: LC_ALL, else LC_CTYPE, else LANG.
const char *characterLocale() {
    for (const char *variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char *value = std::getenv(variable);
        if (value != nullptr && *value != '\0')
            return value;
    }
    return "";
}

uint32_t readSystemCodePage() {
    // Just the prefix counts, so ja_JP.UTF-8 selects 932 as well.
    return std::strncmp(characterLocale(), "ja_JP", 5) == 0 ? 932 : 1252;
}

} // namespace

uint32_t systemCodePage() {
    static const uint32_t id = readSystemCodePage();
    return id;
}

const CodePage *findCodePage(uint32_t id) {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // returned pointer.
    static const CodePage windows1252(kWindows1252Tables);
    static const CodePage usAscii(kUsAsciiTables);
    static const CodePage shiftJis(kShiftJisTables);
    if (id == 0)
        id = systemCodePage();
    switch (id) {
    case 1252:
        return &windows1252;
    case 20127:
        return &usAscii;
    case 932:
        return &shiftJis;
    default:
        return nullptr;
    }
}

} // namespace winapi::codepages
