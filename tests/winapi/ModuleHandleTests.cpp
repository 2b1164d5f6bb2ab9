// GetModuleHandleExA and GetModuleHandleExW: finding a loaded module by an address inside it (how
// the module finds its own folder, where it looks for the runtime library first), the flags, and
// the pin that keeps a module loaded past its last FreeLibrary.
#include <winapi.h>

#include <gtest/gtest.h>

#include <string>

namespace {


// A null module gives the program's own file, which the test for an address in the executable uses
// as its expected value.
std::string fileNameOfModule(HMODULE module) {
    char path[4096];
    const DWORD length = GetModuleFileNameA(module, path, sizeof path);
    return std::string(path, length);
}

// GetModuleHandleExA takes the address through its name parameter, so a plain pointer has to be
// turned into a const char * first.
const char *asAddress(const void *address) { return static_cast<const char *>(address); }

TEST(ModuleHandle, AnAddressInALibraryNamesThatLibrary) {
    HMODULE library = LoadLibraryA(ZU_TEST_LIBRARY);
    ASSERT_NE(library, nullptr);
    FARPROC answer = GetProcAddress(library, "winapiTestLibraryAnswer");
    ASSERT_NE(answer, nullptr);

    HMODULE found = nullptr;
    // FROM_ADDRESS makes the call read its name argument as an address. UNCHANGED_REFCOUNT leaves
    // `found` without a reference of its own, so the single FreeLibrary below matches the single
    // LoadLibraryA.
    ASSERT_TRUE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                   asAddress(reinterpret_cast<void *>(answer)), &found));
    EXPECT_EQ(fileNameOfModule(found), fileNameOfModule(library));
    EXPECT_TRUE(FreeLibrary(library));
}

TEST(ModuleHandle, AnAddressInTheExecutableNamesTheExecutable) {
    // Being static, the marker lies in the program's own image. A local variable would be on the
    // stack, which belongs to no module.
    static const char marker = 0;
    HMODULE found = nullptr;
    ASSERT_TRUE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                   &marker, &found));
    EXPECT_EQ(fileNameOfModule(found), fileNameOfModule(nullptr));
}

TEST(ModuleHandle, AnAddressOutsideEveryModuleIsNotFound) {
    char onTheStack = 0;
    // Starts with a value other than null, so the last check shows that a failed lookup clears the
    // result.
    HMODULE found = reinterpret_cast<HMODULE>(&onTheStack);
    EXPECT_FALSE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                    &onTheStack, &found));
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_EQ(found, nullptr);
}


constexpr DWORD kByAddress = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS;
constexpr DWORD kNoReference = GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;

// Asks whether an address lies in a loaded module without taking a reference; a probe that took
// one would itself keep the library loaded. The address may belong to code already unloaded, as in
// LastFreeUnloadsUnlessPinned.
bool loadedAt(const void *address) {
    HMODULE module = nullptr;
    return GetModuleHandleExW(kByAddress | kNoReference, static_cast<LPCWSTR>(address), &module) != FALSE;
}

// Gives the address of the export without calling it, as a point known to lie inside the library;
// null if there is no such export.
const void *answerOf(HMODULE library) {
    return reinterpret_cast<const void *>(GetProcAddress(library, "winapiTestLibraryAnswer"));
}

TEST(ModuleHandle, RefusesContradictoryFlagsAndANullOut) {
    // The variable's own address serves as a start value that is not null, so the check below
    // shows it was cleared. Pinning a module and leaving its reference count alone exclude each
    // other, hence the refusal.
    HMODULE module = reinterpret_cast<HMODULE>(&module);
    SetLastError(0);
    EXPECT_FALSE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | kNoReference, nullptr, &module));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(module, nullptr);
    // A null name would mean the program itself, so here it is the missing result pointer that is
    // refused.
    EXPECT_FALSE(GetModuleHandleExW(kNoReference, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(ModuleHandle, ByAddressFindsTheLoadedLibraryAndTheProgram) {
    HMODULE library = LoadLibraryA(ZU_TEST_LIBRARY);
    ASSERT_NE(library, nullptr);
    HMODULE found = nullptr;
    ASSERT_TRUE(GetModuleHandleExW(kByAddress | kNoReference, static_cast<LPCWSTR>(answerOf(library)), &found));
    EXPECT_EQ(found, library);
    HMODULE program = nullptr;
    // A function of this program supplies the address, so the handle must be a valid one and
    // differ from the library's.
    EXPECT_TRUE(GetModuleHandleExW(kByAddress | kNoReference, reinterpret_cast<LPCWSTR>(&loadedAt), &program));
    EXPECT_NE(program, nullptr);
    EXPECT_NE(program, library);
    EXPECT_TRUE(FreeLibrary(library));
}

// Both in one case, in this order: a pin lasts as long as the process.
TEST(ModuleHandle, LastFreeUnloadsUnlessPinned) {
    // The first half needs this to be the library's only reference. Tests in the same process
    // therefore have to give back each reference they take, or the FreeLibrary below would not
    // unload it.
    HMODULE library = LoadLibraryA(ZU_TEST_LIBRARY);
    ASSERT_NE(library, nullptr);
    const void *code = answerOf(library);
    ASSERT_TRUE(loadedAt(code));
    EXPECT_TRUE(FreeLibrary(library));
    EXPECT_FALSE(loadedAt(code)) << "the last FreeLibrary unloads";

    library = LoadLibraryA(ZU_TEST_LIBRARY);
    ASSERT_NE(library, nullptr);
    // The second load may place the library elsewhere, so the old address cannot be used again.
    code = answerOf(library);
    HMODULE pinned = nullptr;
    ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | kByAddress, static_cast<LPCWSTR>(code), &pinned));
    EXPECT_EQ(pinned, library);
    // This gives back the one reference from LoadLibraryA; from here on the pin alone keeps the
    // library in memory.
    EXPECT_TRUE(FreeLibrary(library));
    EXPECT_TRUE(loadedAt(code)) << "pinned for the rest of the process";
}

} // namespace
