// A node's text attributes read into one runtime text buffer that serves every read in turn, and
// widened into one reused wide buffer: the reads any translation must make, with no heap block
// per text.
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
    tTextBuffer buffer_{};
    std::basic_string<WCHAR> wide_, kept_;
};

} // namespace bench
