// How much of a broker's message the lab reads: a device or a status far above any real one
// (a real one is a few hundred bytes) is skipped before it is parsed, and so is JSON nested
// deeper than any message a station writes, so that one message cannot exhaust memory or time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kxsys::lab {

struct MessageLimits {
    static constexpr size_t kDefaultBytes = 256 * 1024;
    static constexpr int kMaxNesting = 16; // a device message nests 2 deep, a status 2

    size_t maxBytes = kDefaultBytes; // --max-message
};

// Why a payload is not read (its size, its nesting), or nullopt when it is within the limits.
// Reads the payload once, without allocating.
std::optional<std::string> limitExceeded(std::string_view payload, const MessageLimits &limits);

// The largest packet the lab asks an MQTT 5 broker to send it: a broker that honours it drops
// a much larger message before it costs the view any memory; one a little larger still
// arrives, and is skipped with a warning.
uint32_t maximumPacketSize(const MessageLimits &limits);

// "312 bytes", "256 KB", "40.0 MB".
std::string byteCountText(size_t bytes);

// "--max-message BYTES": a number of bytes, or with K or M after it; throws UsageError.
size_t messageBytes(const std::string &text);

} // namespace kxsys::lab
