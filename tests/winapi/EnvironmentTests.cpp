// Reading an environment variable, as the module reads PATH to look for the runtime library.
#include <winapi.h>

#include <gtest/gtest.h>

#include <cstdlib>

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

} // namespace
