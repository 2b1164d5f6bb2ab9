// Owner of one system string handed out by the module; freed with SysFreeString.
#pragma once

#include "text/Utf8.h"

#include <utility>

namespace kxsys {

class BStr {
public:
    BStr() = default;
    BStr(const BStr &) = delete;
    BStr &operator=(const BStr &) = delete;
    BStr(BStr &&other) noexcept : text_(std::exchange(other.text_, nullptr)) {}
    ~BStr() { reset(); }

    BSTR *put() {
        reset();
        return &text_;
    }
    BSTR get() const { return text_; }
    void reset() {
        if (text_ != nullptr)
            SysFreeString(std::exchange(text_, nullptr));
    }

    // A null string reads as empty; embedded NULs are kept (the length is the string's own).
    WideString wide() const { return text_ != nullptr ? WideString(text_, SysStringLen(text_)) : WideString(); }
    std::string utf8() const { return text_ != nullptr ? toUtf8(text_, SysStringLen(text_)) : std::string(); }

private:
    BSTR text_ = nullptr;
};

} // namespace kxsys
