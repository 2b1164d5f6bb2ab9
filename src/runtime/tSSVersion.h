// The runtime's version word: major 31-24, minor 23-20, update 19-16, phase 15-14 (3 = final),
// build 13-0.
#pragma once

#include <cstdint>

class tSSVersion {
public:
    explicit constexpr tSSVersion(uint32_t word) : word_(word) {}

    constexpr uint32_t word() const { return word_; }
    constexpr uint32_t major() const { return word_ >> 24; }
    constexpr uint32_t minor() const { return (word_ >> 20) & 0xFu; }
    constexpr uint32_t update() const { return (word_ >> 16) & 0xFu; }
    constexpr uint32_t phase() const { return (word_ >> 14) & 0x3u; }
    constexpr uint32_t build() const { return word_ & 0x3FFFu; }
    constexpr bool isFinal() const { return phase() == 3; }

    // The runtime library's own text for this version, written into a 16-byte buffer.
    void toString(char *buffer16) const;

private:
    uint32_t word_;
};

inline constexpr uint32_t kMinimumRuntimeVersion = 0x01B0C000u; // 1.11, final, build 0

uint32_t vornGetCurrentVersion();
int32_t vornCompareVersion(uint32_t a, uint32_t b);
