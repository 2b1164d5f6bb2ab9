/*
 * Checks how the LoadLibrary functions find, name and release libraries, and what
 * GetModuleFileName reports for them and for the program. The helpers take the program's own file
 * name and build full paths from it, so those paths do not depend on where the run was started. A
 * typical case loads a library, calls its export through answerOf to show that working code
 * arrived, and gives the reference back with FreeLibrary. Some cases change the current directory,
 * which the whole process shares, so they save it first and go back to it afterwards.
 */
#include <winapi.h>

#include <gtest/gtest.h>

#include "support/WideText.h"

#include <cstring>
#include <string>

#ifdef _WIN32
#include <direct.h>
#define changeDirectory _chdir
#define currentDirectory _getcwd
#else
#include <unistd.h>
#define changeDirectory chdir
#define currentDirectory getcwd
#endif

namespace {

using AnswerFunction = int (*)();

#ifdef _WIN32
// Tests that compare a whole reported path with one they built join it with this separator,
// because a "/" in the expected text could differ from what Windows reports.
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

// A null module stands for the running program. The returned length ends the string, so a failed
// call, which returns 0, gives an empty string.
std::string executablePath() {
    char path[4096];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    return std::string(path, length);
}

// Cuts at the last separator of either kind, so "/a/b/c" gives "/a/b". A path without one comes
// back whole, since substr(0, npos) takes everything.
std::string directoryOf(const std::string &path) { return path.substr(0, path.find_last_of("/\\")); }

std::string fileNameOf(HMODULE module) {
    char path[4096];
    const DWORD length = GetModuleFileNameA(module, path, sizeof path);
    return std::string(path, length);
}

// The wide file name, as ASCII; '?' for any other unit (the folders of the build are ASCII).
std::string wideFileNameOf(HMODULE module) {
    WCHAR path[4096];
    // The size is counted in WCHAR units, not bytes; sizeof path would claim more room than the
    // array has.
    const DWORD length = GetModuleFileNameW(module, path, 4096);
    std::string ascii;
    for (DWORD i = 0; i < length; ++i)
        ascii.push_back(path[i] < 0x80 ? char(path[i]) : '?');
    return ascii;
}

// Without a separator, npos + 1 wraps round to 0 and the whole text is returned.
std::string fileNameOf(const std::string &path) { return path.substr(path.find_last_of("/\\") + 1); }

// A missing export gives -1, so a comparison with 42 fails cleanly instead of calling through a
// null pointer. The cast goes by way of void * to get from the FARPROC type to the real signature.
int answerOf(HMODULE library) {
    FARPROC function = GetProcAddress(library, "winapiTestLibraryAnswer");
    return function == nullptr ? -1 : reinterpret_cast<AnswerFunction>(reinterpret_cast<void *>(function))();
}

// Makes the folder beside the executable that holds only ZU_CWD_LIBRARY the current directory.
class InLibraryOnlyFolder : public ::testing::Test {
protected:
    // The old directory must be read before the change, since TearDown returns to it. A fatal
    // failure here makes GoogleTest skip the test body, so no test body runs in the wrong folder.
    void SetUp() override {
        ASSERT_NE(nullptr, currentDirectory(saved_, sizeof saved_));
        ASSERT_EQ(0, changeDirectory((directoryOf(executablePath()) + "/" + ZU_CWD_FOLDER).c_str()));
    }
    void TearDown() override { changeDirectory(saved_); }

private:
    char saved_[4096];
};

TEST(LibraryLoading, DefaultDirectoriesIncludeTheExecutablesOwn) {
    HMODULE library = LoadLibraryExA(ZU_TEST_LIBRARY, nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    ASSERT_NE(nullptr, library) << GetLastError();
    EXPECT_EQ(42, answerOf(library));

    char path[4096];
    const DWORD length = GetModuleFileNameA(library, path, sizeof path);
    ASSERT_GT(length, 0u);
    // The library was asked for by its bare name, so the folder in the reported path shows where
    // the search found it.
    EXPECT_EQ(ZU_TEST_LIBRARY, fileNameOf(std::string(path, length)));
    EXPECT_EQ(directoryOf(executablePath()), directoryOf(std::string(path, length)));
    EXPECT_TRUE(FreeLibrary(library));
}

TEST(LibraryLoading, PathWithFolderIsLoadedAsGiven) {
    // The folder is part of the name, so success shows that the given path was used and not a
    // search for the bare name.
    const std::string path = directoryOf(executablePath()) + "/" + ZU_CWD_FOLDER + "/" + ZU_CWD_LIBRARY;
    HMODULE library = LoadLibraryA(path.c_str());
    ASSERT_NE(nullptr, library) << GetLastError();
    EXPECT_EQ(42, answerOf(library));
    EXPECT_TRUE(FreeLibrary(library));
}

TEST(LibraryLoading, MissingLibraryAndMissingFunction) {
    // The last error is cleared before the call, so the code checked afterwards cannot be a
    // leftover from earlier work.
    SetLastError(0);
    EXPECT_EQ(nullptr, LoadLibraryA("winapi_no_such_library.dll"));
    EXPECT_EQ(ERROR_MOD_NOT_FOUND, GetLastError());
    SetLastError(0);
    EXPECT_EQ(nullptr, LoadLibraryExA("winapi_no_such_library.dll", nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS));
    EXPECT_EQ(ERROR_MOD_NOT_FOUND, GetLastError());

    HMODULE library = LoadLibraryA(ZU_TEST_LIBRARY);
    ASSERT_NE(nullptr, library);
    SetLastError(0);
    EXPECT_EQ(nullptr, GetProcAddress(library, "winapiNoSuchFunction"));
    EXPECT_EQ(ERROR_PROC_NOT_FOUND, GetLastError());
    EXPECT_TRUE(FreeLibrary(library));
}

TEST_F(InLibraryOnlyFolder, DefaultDirectoriesLeaveOutTheCurrentDirectory) {
    // The library does lie in the current directory, as the next test shows by loading it from
    // there, so the search flag alone accounts for the failure.
    SetLastError(0);
    EXPECT_EQ(nullptr, LoadLibraryExA(ZU_CWD_LIBRARY, nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS));
    EXPECT_EQ(ERROR_MOD_NOT_FOUND, GetLastError());
}

TEST_F(InLibraryOnlyFolder, PlainLoadFallsBackOnTheCurrentDirectory) {
    HMODULE library = LoadLibraryA(ZU_CWD_LIBRARY);
    ASSERT_NE(nullptr, library) << GetLastError();
    EXPECT_EQ(42, answerOf(library));
    EXPECT_TRUE(FreeLibrary(library));
}

TEST(LibraryLoading, WideNamesLoadTheLibrariesNarrowNamesDo) {
    HMODULE library = LoadLibraryExW(wide(ZU_TEST_LIBRARY).c_str(), nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    ASSERT_NE(nullptr, library) << GetLastError();
    EXPECT_EQ(42, answerOf(library));
    // The narrow and the wide query must name the same file; a unit outside ASCII would turn into
    // '?' and show up as a difference.
    EXPECT_EQ(wideFileNameOf(library), fileNameOf(library));
    EXPECT_EQ(directoryOf(executablePath()), directoryOf(wideFileNameOf(library)));
    EXPECT_TRUE(FreeLibrary(library));

    const std::string path = directoryOf(executablePath()) + kSeparator + ZU_CWD_FOLDER + kSeparator + ZU_CWD_LIBRARY;
    library = LoadLibraryW(wide(path.c_str()).c_str());
    ASSERT_NE(nullptr, library) << GetLastError();
    EXPECT_EQ(wideFileNameOf(library), path);
    EXPECT_TRUE(FreeLibrary(library));

    SetLastError(0);
    EXPECT_EQ(nullptr, LoadLibraryW(wide("winapi_no_such_library.dll").c_str()));
    EXPECT_EQ(ERROR_MOD_NOT_FOUND, GetLastError());
    EXPECT_EQ(nullptr, LoadLibraryExW(wide("winapi_no_such_library.dll").c_str(), nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS));
    EXPECT_EQ(ERROR_MOD_NOT_FOUND, GetLastError());
}

// The name is the full path resolved when the library was loaded: a later change of directory
// leaves it true.
TEST(ModuleFileName, LibraryLoadedByARelativePathIsNamedByItsFullPath) {
    char saved[4096];
    ASSERT_NE(nullptr, currentDirectory(saved, sizeof saved));
    const std::string folder = directoryOf(executablePath());
    ASSERT_EQ(0, changeDirectory(folder.c_str()));
    const std::string relative = std::string(ZU_CWD_FOLDER) + kSeparator + ZU_CWD_LIBRARY;
    HMODULE library = LoadLibraryA(relative.c_str());
    // From inside the subfolder the relative path no longer leads to the library, so a name worked
    // out only when asked for would come out wrong. The expected name is still the starting folder
    // joined with the relative path.
    EXPECT_EQ(0, changeDirectory(ZU_CWD_FOLDER));
    ASSERT_NE(nullptr, library) << GetLastError();
    EXPECT_EQ(fileNameOf(library), folder + kSeparator + relative);
    EXPECT_EQ(wideFileNameOf(library), folder + kSeparator + relative);
    EXPECT_TRUE(FreeLibrary(library));
    changeDirectory(saved);
}

TEST(ModuleFileName, TooSmallBufferGetsTheFirstCharactersWithoutNul) {
    const std::string full = executablePath();
    // The name must be longer than the four characters offered below, or nothing would be cut off.
    ASSERT_GT(full.size(), 4u);
    char path[8];
    // The array is larger than the size passed on, and the 'x' filling shows how far the call
    // writes: positions 0 to 3 get the name, and position 4 must still be 'x', so no NUL was put
    // there.
    std::memset(path, 'x', sizeof path);
    SetLastError(0);
    EXPECT_EQ(4u, GetModuleFileNameA(nullptr, path, 4));
    EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
    EXPECT_EQ(full.substr(0, 4), std::string(path, 4));
    EXPECT_EQ('x', path[4]);

    WCHAR units[8];
    std::fill(units, units + 8, WCHAR('x'));
    SetLastError(0);
    // The same rule in units: a result equal to the size passed, together with the error, marks a
    // name that was cut short.
    EXPECT_EQ(4u, GetModuleFileNameW(nullptr, units, 4));
    EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
    EXPECT_EQ(wide(full.substr(0, 4).c_str()), WideText(units, 4));
    EXPECT_EQ(WCHAR('x'), units[4]);
}

} // namespace
