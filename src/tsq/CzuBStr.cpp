#include "tsq/CzuBStr.h"

namespace {

BSTR copyOf(const OLECHAR *text) { return text != nullptr ? SysAllocString(text) : nullptr; }

} // namespace

CzuBStr::CzuBStr(const OLECHAR *text, bool attach)
    : text_(attach ? const_cast<BSTR>(text) : copyOf(text)) {}

CzuBStr::CzuBStr(const CzuBStr &other) : text_(copyOf(other.text_)) {}

CzuBStr &CzuBStr::operator=(const CzuBStr &other) {
    if (this != &other) {
        if (text_ != nullptr)
            SysFreeString(text_);
        text_ = copyOf(other.text_);
    }
    return *this;
}

CzuBStr::~CzuBStr() {
    if (text_ != nullptr)
        SysFreeString(text_);
    text_ = nullptr;
}

BSTR CzuBStr::detach() {
    BSTR text = text_;
    text_ = nullptr;
    return text;
}
