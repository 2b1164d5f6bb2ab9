/*
 * Fixes the exact texts, lengths and error codes that FormatMessageA gives for system error
 * numbers. Most cases go through systemText, which lets the call allocate the buffer, copies the
 * text and releases the buffer with LocalFree. The last two pass a buffer of their own to check
 * the size limit and the handling of line breaks. The last error is set to a known value before
 * calls whose error is checked, so a code set by the call can be told from a leftover.
 */
#include <winapi.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

// No insert arguments are passed, so IGNORE_INSERTS is needed: it leaves sequences such as %1 in
// the text instead of looking for values.
constexpr DWORD kSystemText = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM;

// The text FormatMessageA allocates for `id`, or "(none)" with the error in `error`.
std::string systemText(DWORD id, DWORD &error) {
    LPSTR buffer = nullptr;
    SetLastError(0xDEAD);
    // With ALLOCATE_BUFFER the call stores a pointer through this argument, which is why the
    // address of `buffer` is cast to the type of a text buffer. The size is then a minimum, and 0
    // asks for no more than the text needs.
    const DWORD length = FormatMessageA(kSystemText, nullptr, id, 0, reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
    // Read at once, before building the string or freeing the buffer can change it.
    error = GetLastError();
    if (length == 0)
        return "(none)";
    std::string text(buffer, length);
    EXPECT_EQ('\0', buffer[length]);
    // LocalFree returns null when it succeeds.
    EXPECT_EQ(nullptr, LocalFree(buffer));
    return text;
}

TEST(SystemMessages, AccessDeniedIsTheSystemsSixteenCharacters) {
    DWORD error = 0;
    const std::string text = systemText(ERROR_ACCESS_DENIED, error);
    EXPECT_EQ("Access denied.\r\n", text);
    // Fourteen characters of wording plus CR and LF; the NUL is not counted.
    EXPECT_EQ(16u, text.size());
    EXPECT_EQ(0xDEADu, error); // success leaves the last error alone
}

TEST(SystemMessages, CommonErrorsHaveTheSystemsWording) {
    // The HRESULT entries are negative as signed numbers, so they are cast to the unsigned type of
    // a message number.
    const std::vector<std::pair<DWORD, std::string>> cases = {
        {ERROR_SUCCESS, "Success.\r\n"},
        {ERROR_FILE_NOT_FOUND, "File not found.\r\n"},
        {ERROR_INVALID_HANDLE, "Invalid handle.\r\n"},
        {ERROR_NOT_ENOUGH_MEMORY, "Not enough memory.\r\n"},
        {ERROR_INVALID_PARAMETER, "Invalid parameter.\r\n"},
        {ERROR_INSUFFICIENT_BUFFER, "Insufficient buffer.\r\n"},
        {ERROR_MOD_NOT_FOUND, "Module not found.\r\n"},
        {ERROR_PROC_NOT_FOUND, "Procedure not found.\r\n"},
        {ERROR_NO_UNICODE_TRANSLATION, "No Unicode translation.\r\n"},
        {107, "Insert disk for drive %1.\r\n"}, // inserts stay as they are
        {static_cast<DWORD>(E_OUTOFMEMORY), "Out of memory.\r\n"},
        {static_cast<DWORD>(E_FAIL), "Call failed.\r\n"},
    };
    for (const auto &c : cases) {
        DWORD error = 0;
        EXPECT_EQ(c.second, systemText(c.first, error)) << "error " << c.first;
    }
}

TEST(SystemMessages, UnknownNumbersGiveNoText) {
    for (DWORD id : std::initializer_list<DWORD>{258u, 0x20000000u, static_cast<DWORD>(E_NOINTERFACE)}) {
        DWORD error = 0;
        EXPECT_EQ("(none)", systemText(id, error)) << id;
        EXPECT_EQ(ERROR_MR_MID_NOT_FOUND, error) << id;
    }
}

TEST(SystemMessages, CallerBufferMustHoldTextAndNul) {
    char buffer[32];
    constexpr DWORD kIntoBuffer = FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM;
    SetLastError(0);
    // The text takes 16 characters and its NUL one more, so a size of 16 is refused and 17 is just
    // enough. The result still leaves out the NUL.
    EXPECT_EQ(0u, FormatMessageA(kIntoBuffer, nullptr, ERROR_ACCESS_DENIED, 0, buffer, 16, nullptr));
    EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
    ASSERT_EQ(16u, FormatMessageA(kIntoBuffer, nullptr, ERROR_ACCESS_DENIED, 0, buffer, 17, nullptr));
    EXPECT_STREQ("Access denied.\r\n", buffer);
}

TEST(SystemMessages, MaximumWidthTurnsTheLineBreakIntoASpace) {
    char buffer[32];
    // CR and LF become a single space: 14 characters of wording plus 1 make 15.
    ASSERT_EQ(15u, FormatMessageA(FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_MAX_WIDTH_MASK,
                                  nullptr, ERROR_ACCESS_DENIED, 0, buffer, sizeof buffer, nullptr));
    EXPECT_STREQ("Access denied. ", buffer);
}

} // namespace
