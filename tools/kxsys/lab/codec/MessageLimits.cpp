/*
 * Decides how large and how deeply nested a message may be, and turns the configured size into a
 * packet limit and readable text. The option's text is parsed to a byte count, which then bounds
 * each payload checked and, enlarged, the packet size asked of the broker. Nothing here keeps
 * state between calls.
 */
#include "lab/codec/MessageLimits.h"

#include "KxsysError.h"

#include <algorithm>
#include <cstdio>

namespace kxsys::lab {
namespace {

constexpr size_t kLargestPacket = 268435455; // MQTT's largest remaining length
constexpr size_t kTopicAllowance = 64 * 1024;

// The deepest nesting of objects and arrays, counted outside strings, stopping beyond limit.
int nestingDepth(std::string_view json, int limit) {
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (inString) {
            // Skips the escaped character, so the quote in \" does not end the string and a brace
            // after it is not counted.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            deepest = std::max(deepest, ++depth);
            if (deepest > limit)
                return deepest;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return deepest;
}

} // namespace

std::optional<std::string> limitExceeded(std::string_view payload, const MessageLimits &limits) {
    // The size goes first, so an oversized payload is refused without being scanned; exactly
    // maxBytes still passes.
    if (payload.size() > limits.maxBytes)
        return "a message of " + byteCountText(payload.size()) + ", more than the limit of " +
               byteCountText(limits.maxBytes) + " (--max-message)";
    if (nestingDepth(payload, MessageLimits::kMaxNesting) > MessageLimits::kMaxNesting)
        return "JSON nested more than " + std::to_string(MessageLimits::kMaxNesting) + " deep";
    return std::nullopt;
}

uint32_t maximumPacketSize(const MessageLimits &limits) {
    // Comparing by division keeps the multiplication from overflowing; the default 262144 bytes
    // give 262144 * 4 + 65536 = 1114112.
    const size_t wanted = limits.maxBytes > (kLargestPacket - kTopicAllowance) / 4 ? kLargestPacket
                                                                                   : limits.maxBytes * 4 + kTopicAllowance;
    return static_cast<uint32_t>(wanted);
}

std::string byteCountText(size_t bytes) {
    char text[32];
    if (bytes < 1024)
        std::snprintf(text, sizeof text, "%zu bytes", bytes);
    else if (bytes < 1024 * 1024)
        std::snprintf(text, sizeof text, "%zu KB", bytes / 1024);
    else
        std::snprintf(text, sizeof text, "%.1f MB", double(bytes) / (1024.0 * 1024.0));
    return text;
}

size_t messageBytes(const std::string &text) {
    size_t used = 0;
    unsigned long long number = 0;
    try {
        // used tells how far the number reached: "64K" gives 64 with used 2, the suffix raises
        // used to 3, the text's full length, and the result is 65536.
        number = std::stoull(text, &used);
    } catch (const std::exception &) {
        used = 0;
    }
    size_t scale = 1;
    if (used > 0 && used + 1 == text.size() && (text.back() == 'K' || text.back() == 'k'))
        scale = 1024, ++used;
    else if (used > 0 && used + 1 == text.size() && (text.back() == 'M' || text.back() == 'm'))
        scale = 1024 * 1024, ++used;
    constexpr unsigned long long kMostBytes = 256ull << 20; // MQTT's largest packet, rounded
    // Dividing the cap by scale checks the product before it is formed: 256M passes as 256 <= 256,
    // 257M does not.
    if (used == 0 || used != text.size() || text.front() == '-' || number == 0 || number > kMostBytes / scale)
        throw UsageError("--max-message needs a size from 1 byte to 256M (a number, K or M after it), not '" + text +
                         "'");
    return size_t(number) * scale;
}

} // namespace kxsys::lab
