#include <winapi.h>

#include <gtest/gtest.h>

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

std::string executablePath() {
    char path[4096];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    return std::string(path, length);
}

std::string directoryOf(const std::string &path) { return path.substr(0, path.find_last_of("/\\")); }

std::string fileNameOf(const std::string &path) { return path.substr(path.find_last_of("/\\") + 1); }

int answerOf(HMODULE library) {
    FARPROC function = GetProcAddress(library, "winapiTestLibraryAnswer");
    return function == nullptr ? -1 : reinterpret_cast<AnswerFunction>(reinterpret_cast<void *>(function))();
}

// Makes the folder beside the executable that holds only ZU_CWD_LIBRARY the current directory.
class InLibraryOnlyFolder : public ::testing::Test {
protected:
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
    EXPECT_EQ(ZU_TEST_LIBRARY, fileNameOf(std::string(path, length)));
    EXPECT_EQ(directoryOf(executablePath()), directoryOf(std::string(path, length)));
    EXPECT_TRUE(FreeLibrary(library));
}

TEST(LibraryLoading, PathWithFolderIsLoadedAsGiven) {
    const std::string path = directoryOf(executablePath()) + "/" + ZU_CWD_FOLDER + "/" + ZU_CWD_LIBRARY;
    HMODULE library = LoadLibraryA(path.c_str());
    ASSERT_NE(nullptr, library) << GetLastError();
    EXPECT_EQ(42, answerOf(library));
    EXPECT_TRUE(FreeLibrary(library));
}

TEST(LibraryLoading, MissingLibraryAndMissingFunction) {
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

TEST(ModuleFileName, TooSmallBufferGetsTheFirstCharactersWithoutNul) {
    const std::string full = executablePath();
    ASSERT_GT(full.size(), 4u);
    char path[8];
    std::memset(path, 'x', sizeof path);
    SetLastError(0);
    EXPECT_EQ(4u, GetModuleFileNameA(nullptr, path, 4));
    EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
    EXPECT_EQ(full.substr(0, 4), std::string(path, 4));
    EXPECT_EQ('x', path[4]);
}

} // namespace
