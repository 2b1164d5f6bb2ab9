// Reads the fuzzer's bytes as a stream of small decisions; past the end every read gives zero,
// so that every input, however short, is a complete run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

class FuzzInput {
public:
    FuzzInput(const uint8_t *data, size_t size) : data_(data), size_(size) {}

    bool empty() const { return position_ >= size_; }
    uint8_t byte() { return position_ < size_ ? data_[position_++] : 0; }
    uint32_t u32() {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value = value << 8 | byte();
        return value;
    }
    // Up to `limit` 16-bit units, each one byte, or two when the byte's top bit is set.
    std::u16string text(size_t limit) {
        std::u16string out(byte() % (limit + 1), u'\0');
        for (char16_t &unit : out) {
            const uint8_t low = byte();
            unit = char16_t(low & 0x80 ? (byte() << 8 | low) : low);
        }
        return out;
    }

private:
    const uint8_t *data_;
    size_t size_;
    size_t position_ = 0;
};

} // namespace fuzz
