// Owner of one system wide string (BSTR), the form in which texts cross to the host.
#pragma once

#include <winapi.h>

class CzuBStr {
public:
    CzuBStr() = default;
    // attach false: owns a new copy of text; attach true: takes over the pointer. Null stays null.
    CzuBStr(const OLECHAR *text, bool attach);
    CzuBStr(const CzuBStr &other);
    CzuBStr &operator=(const CzuBStr &other);
    ~CzuBStr();

    // Makes the text a copy of text (null: no string), reusing this string's block where the
    // platform can. False when memory runs out, and then the text is as it was.
    bool assign(const OLECHAR *text);
    BSTR detach();
    BSTR get() const { return text_; }
    BSTR *put() { return &text_; } // for a callee that fills it; the object must be null
    bool isNull() const { return text_ == nullptr; }

private:
    BSTR text_ = nullptr;
};
