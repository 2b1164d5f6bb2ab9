// Reading an environment variable, as the module reads PATH to look for the runtime library.
#include <winapi.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/WideText.h"

namespace {

void setVariable(const char *assignment) {
#ifdef _WIN32
    ASSERT_EQ(_putenv(assignment), 0); // the C runtime passes it on to the process environment
#else
    ASSERT_EQ(putenv(const_cast<char *>(assignment)), 0);
#endif
}

TEST(EnvironmentVariable, SizesAndTextAsWindowsGivesThem) {
    static char assignment[] = "ZU_TEST_VARIABLE=abc";
    setVariable(assignment);
    EXPECT_EQ(GetEnvironmentVariableA("ZU_TEST_VARIABLE", nullptr, 0), 4u) << "the size with the NUL";
    char buffer[8] = "xxxxxxx";
    EXPECT_EQ(GetEnvironmentVariableA("ZU_TEST_VARIABLE", buffer, 3), 4u);
    EXPECT_EQ(GetEnvironmentVariableA("ZU_TEST_VARIABLE", buffer, 4), 3u) << "the length without it";
    EXPECT_STREQ(buffer, "abc");

    SetLastError(0);
    EXPECT_EQ(GetEnvironmentVariableA("ZU_TEST_NO_SUCH_VARIABLE", buffer, sizeof buffer), 0u);
    EXPECT_EQ(GetLastError(), ERROR_ENVVAR_NOT_FOUND);
}

TEST(EnvironmentVariable, WideFormGivesTheValueInSixteenBitUnits) {
#ifdef _WIN32
    static wchar_t assignment[] = L"ZU_TEST_WIDE_VARIABLE=\u03A9\u03BC/\u6E2C\U0001F600";
    ASSERT_EQ(_wputenv(assignment), 0);
#else
    static char assignment[] = "ZU_TEST_WIDE_VARIABLE=\xCE\xA9\xCE\xBC/\xE6\xB8\xAC\xF0\x9F\x98\x80"; // UTF-8, as POSIX keeps it
    setVariable(assignment);
#endif
    const WideText name = wide("ZU_TEST_WIDE_VARIABLE");
    EXPECT_EQ(GetEnvironmentVariableW(name.c_str(), nullptr, 0), 7u) << "the size with the NUL";
    WCHAR buffer[10];
    std::fill(buffer, buffer + 10, WCHAR('x'));
    EXPECT_EQ(GetEnvironmentVariableW(name.c_str(), buffer, 6), 7u);
    EXPECT_EQ(GetEnvironmentVariableW(name.c_str(), buffer, 7), 6u) << "the length without it";
    EXPECT_EQ(WideText(buffer, 7), wide({0x3A9, 0x3BC, '/', 0x6E2C, 0xD83D, 0xDE00, 0})) << "U+1F600 as a pair";

    SetLastError(0);
    EXPECT_EQ(GetEnvironmentVariableW(wide("ZU_TEST_NO_SUCH_VARIABLE").c_str(), buffer, 10), 0u);
    EXPECT_EQ(GetLastError(), ERROR_ENVVAR_NOT_FOUND);
}

#ifndef _WIN32
// Bytes that are not UTF-8 have no wide form: no part of them is handed out.
TEST(EnvironmentVariable, WideFormRefusesAValueThatIsNotUtf8) {
    static char assignment[] = "ZU_TEST_BYTES_VARIABLE=a\xFF" "b";
    setVariable(assignment);
    WCHAR buffer[8] = {};
    SetLastError(0);
    EXPECT_EQ(GetEnvironmentVariableW(wide("ZU_TEST_BYTES_VARIABLE").c_str(), buffer, 8), 0u);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
    EXPECT_EQ(buffer[0], 0);
}
#endif

} // namespace
