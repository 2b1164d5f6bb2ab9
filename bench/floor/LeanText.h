// A node's text attributes read into one runtime text buffer that serves every read in turn, and
// widened into buffers held in the object (the heap only for a text longer than they are): the
// reads any translation must make, with no heap block per text.
#pragma once

#include <cstdint>
#include <string>

#include <winapi.h>

#include "runtime/iDeviceNode.h"

namespace bench {

class LeanText {
public:
    LeanText();
    LeanText(const LeanText &) = delete;
    LeanText &operator=(const LeanText &) = delete;
    ~LeanText();

    const char *read(iDeviceNode &node, uint32_t attribute);
    const char *c_str() const { return buffer_.data; }
    bool isUnknown() const;

    // The last text read, each byte one code unit.
    const WCHAR *widenedByUnit();
    // The same into a buffer of its own, which the next reads leave alone.
    const WCHAR *keptWidenedByUnit();
    // The last text read, through the system code page (bytes below 0x80 widen to themselves).
    const WCHAR *widenedByCodePage();

private:
    class WideBuffer {
    public:
        const WCHAR *widenByUnit(const char *text);
        const WCHAR *widenByCodePage(const char *text);

    private:
        static constexpr size_t kHeld = 64;
        WCHAR held_[kHeld];
        std::basic_string<WCHAR> longer_;
    };

    tTextBuffer buffer_{};
    WideBuffer wide_, kept_;
};

} // namespace bench
