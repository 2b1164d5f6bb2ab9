// The system's message text for a Windows error number, held in the buffer the system allocated
// and released with LocalFree however the holder is left.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zu::tsq::osdep {

// Length of the text before its first carriage return, less the full stop that ends the sentence.
size_t firstSentenceLength(const char *text, size_t length);

class SystemMessage {
public:
    explicit SystemMessage(uint32_t osError);
    SystemMessage(const SystemMessage &) = delete;
    SystemMessage &operator=(const SystemMessage &) = delete;
    ~SystemMessage();

    bool found() const { return text_ != nullptr; }
    const char *firstLine() const { return text_; }
    // The text before the first carriage return, without the full stop that ends the sentence.
    size_t firstLineLength() const { return firstLineLength_; }

private:
    char *text_ = nullptr;
    size_t firstLineLength_ = 0;
};

} // namespace zu::tsq::osdep
