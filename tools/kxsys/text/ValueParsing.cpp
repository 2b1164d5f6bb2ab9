#include "text/ValueParsing.h"

#include <algorithm>

namespace kxsys {

std::optional<uint32_t> unsignedNumber(const std::string &text) {
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    if (digits.empty() || digits.size() > (hex ? 8u : 10u) ||
        digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") != std::string::npos)
        return std::nullopt;
    const unsigned long long number = std::stoull(digits, nullptr, hex ? 16 : 10);
    if (number > 0xFFFFFFFFull)
        return std::nullopt;
    return uint32_t(number);
}

std::optional<int32_t> signedNumber(const std::string &text) {
    if (!text.empty() && text[0] == '-') {
        const std::optional<uint32_t> magnitude = unsignedNumber(text.substr(1));
        if (!magnitude || *magnitude > 0x80000000u)
            return std::nullopt;
        return int32_t(-int64_t(*magnitude));
    }
    const std::optional<uint32_t> number = unsignedNumber(text);
    const bool hex = text.size() > 1 && (text[1] == 'x' || text[1] == 'X');
    if (!number || (!hex && *number > 0x7FFFFFFFu))
        return std::nullopt;
    return int32_t(*number);
}

std::optional<bool> boolean(const std::string &text) {
    if (text == "true" || text == "1")
        return true;
    if (text == "false" || text == "0")
        return false;
    return std::nullopt;
}

std::optional<GUID> guid(std::string text) {
    if (text.size() == 38 && text.front() == '{' && text.back() == '}')
        text = text.substr(1, 36);
    if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
        return std::nullopt;
    text.erase(std::remove(text.begin(), text.end(), '-'), text.end());
    if (text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos || text.size() != 32)
        return std::nullopt;
    const auto field = [&text](size_t from, size_t digits) { return std::stoull(text.substr(from, digits), nullptr, 16); };
    GUID id{};
    id.Data1 = static_cast<decltype(id.Data1)>(field(0, 8));
    id.Data2 = static_cast<decltype(id.Data2)>(field(8, 4));
    id.Data3 = static_cast<decltype(id.Data3)>(field(12, 4));
    for (size_t i = 0; i < 8; ++i)
        id.Data4[i] = static_cast<uint8_t>(field(16 + 2 * i, 2));
    return id;
}

} // namespace kxsys
