/*
 * Manages one BSTR: construction copies or adopts it, destruction frees it, and detach hands it to
 * the caller, who must then free it.
 */
#include "tsq/CzuBStr.h"

#include <utility>

namespace {

BSTR copyOf(const OLECHAR *text) { return text != nullptr ? SysAllocString(text) : nullptr; }

} // namespace

CzuBStr::CzuBStr(const OLECHAR *text, bool attach)
    : text_(attach ? const_cast<BSTR>(text) : copyOf(text)) {}

CzuBStr::CzuBStr(const CzuBStr &other) : text_(copyOf(other.text_)) {}

CzuBStr &CzuBStr::operator=(const CzuBStr &other) {
    // Self-assignment would otherwise free the text before copying it.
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

bool CzuBStr::assign(const OLECHAR *text) {
    if (text_ != nullptr && text != nullptr)
        return SysReAllocString(&text_, text) != FALSE;
    // Allocating before the swap keeps the old text if memory runs out; after the swap, the old
    // string is freed with the local copy.
    CzuBStr copy(text, false);
    if (text != nullptr && copy.isNull())
        return false;
    std::swap(text_, copy.text_);
    return true;
}

BSTR CzuBStr::detach() {
    BSTR text = text_;
    text_ = nullptr;
    return text;
}
