/*
 * Converts between UTF-8 and UTF-16 around the two wide C runtime calls on Windows; elsewhere
 * neither converter is compiled and names, values and paths pass through byte for byte.
 */
#include "devices/FilePaths.h"

#include <cstdlib>

#ifdef _WIN32
#include <windows.h>

#include <vector>
#endif

namespace vornsim {
namespace {

#ifdef _WIN32
std::wstring wideOf(const std::string &text) {
    // The first call only measures. Since the length is passed explicitly, the count has no
    // terminator in it; empty text gives 0 and so an empty string.
    const int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(size_t(units > 0 ? units : 0), L'\0');
    if (units > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), units);
    return wide;
}

std::string utf8Of(const wchar_t *text) {
    // With -1 the count includes the terminator, so 1 means an empty value and 0 a failed
    // conversion; both return empty text.
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1)
        return {};
    std::vector<char> utf8(static_cast<size_t>(bytes));
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), bytes, nullptr, nullptr);
    return std::string(utf8.data());
}
#endif

} // namespace

std::optional<std::string> environmentText(const char *name) {
#ifdef _WIN32
    const wchar_t *value = _wgetenv(wideOf(name).c_str());
    if (value == nullptr)
        return std::nullopt;
    return utf8Of(value);
#else
    const char *value = std::getenv(name);
    if (value == nullptr)
        return std::nullopt;
    return std::string(value);
#endif
}

std::FILE *openForReading(const std::string &path) {
#ifdef _WIN32
    return _wfopen(wideOf(path).c_str(), L"rb");
#else
    return std::fopen(path.c_str(), "rb");
#endif
}

} // namespace vornsim
