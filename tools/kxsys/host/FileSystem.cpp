/*
 * Answers what a path is and reads files whole or from the start, always in binary so that byte
 * offsets and sizes are those on disk. Both readers open through openForReading, which holds the
 * platform difference, and the File handle closes itself on every return.
 */
#include "host/FileSystem.h"

#include <cstdio>
#include <memory>

#ifdef _WIN32
#include "text/Utf8.h"

#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace kxsys {
namespace {

struct FileCloser {
    // unique_ptr does not call its deleter for a null pointer, so a failed open never reaches
    // fclose.
    void operator()(std::FILE *file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File openForReading(const std::string &path) {
#ifdef _WIN32
    const WideString wide = toWide(path);
    return File(_wfopen(reinterpret_cast<const wchar_t *>(wide.c_str()), L"rb"));
#else
    return File(std::fopen(path.c_str(), "rb"));
#endif
}

} // namespace

PathKind pathKind(const std::string &path) {
#ifdef _WIN32
    const WideString wide = toWide(path);
    const DWORD attributes = GetFileAttributesW(reinterpret_cast<const wchar_t *>(wide.c_str()));
    // Any failure to get the attributes counts as Missing, such as a folder on the way that may
    // not be entered; stat below is treated alike.
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return PathKind::Missing;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::Folder : PathKind::File;
#else
    struct stat status {};
    if (stat(path.c_str(), &status) != 0)
        return PathKind::Missing;
    return S_ISDIR(status.st_mode) ? PathKind::Folder : PathKind::File;
#endif
}

std::optional<std::string> readFile(const std::string &path) {
    File file = openForReading(path);
    if (!file)
        return std::nullopt;
    std::string content;
    char chunk[16384];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0)
        content.append(chunk, got);
    // fread returns 0 at the end of the file and on an error; only ferror tells them apart, and a
    // partly read file is not returned.
    if (std::ferror(file.get()))
        return std::nullopt;
    return content;
}

std::optional<std::string> readFileStart(const std::string &path, size_t size) {
    File file = openForReading(path);
    if (!file)
        return std::nullopt;
    // Room for the full size is made first, then the string is cut to the bytes that arrived.
    std::string content(size, '\0');
    content.resize(std::fread(content.data(), 1, size, file.get()));
    return content;
}

} // namespace kxsys
