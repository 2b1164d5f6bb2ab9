// Finding the module that holds an address: how the module finds its own folder, where it looks
// for the runtime library first.
#include <winapi.h>

#include <gtest/gtest.h>

#include <string>

namespace {

std::string fileNameOfModule(HMODULE module) {
    char path[4096];
    const DWORD length = GetModuleFileNameA(module, path, sizeof path);
    return std::string(path, length);
}

const char *asAddress(const void *address) { return static_cast<const char *>(address); }

TEST(ModuleHandle, AnAddressInALibraryNamesThatLibrary) {
    HMODULE library = LoadLibraryA(ZU_TEST_LIBRARY);
    ASSERT_NE(library, nullptr);
    FARPROC answer = GetProcAddress(library, "winapiTestLibraryAnswer");
    ASSERT_NE(answer, nullptr);

    HMODULE found = nullptr;
    ASSERT_TRUE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                   asAddress(reinterpret_cast<void *>(answer)), &found));
    EXPECT_EQ(fileNameOfModule(found), fileNameOfModule(library));
    EXPECT_TRUE(FreeLibrary(library));
}

TEST(ModuleHandle, AnAddressInTheExecutableNamesTheExecutable) {
    static const char marker = 0;
    HMODULE found = nullptr;
    ASSERT_TRUE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                   &marker, &found));
    EXPECT_EQ(fileNameOfModule(found), fileNameOfModule(nullptr));
}

TEST(ModuleHandle, AnAddressOutsideEveryModuleIsNotFound) {
    char onTheStack = 0;
    HMODULE found = reinterpret_cast<HMODULE>(&onTheStack);
    EXPECT_FALSE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                    &onTheStack, &found));
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_EQ(found, nullptr);
}

} // namespace
