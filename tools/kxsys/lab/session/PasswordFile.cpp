#include "lab/session/PasswordFile.h"

#include "KxsysError.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace kxsys::lab {
namespace {

[[noreturn]] void refuse(const std::string &option, const std::string &path, const std::string &why) {
    throw SetupError(option + " " + path + ": " + why);
}

} // namespace

void wipe(void *memory, size_t bytes) {
    volatile unsigned char *byte = static_cast<volatile unsigned char *>(memory);
    while (bytes-- > 0)
        *byte++ = 0;
}

Password::~Password() { wipe(text_, sizeof text_); }

void Password::read(const std::string &option, const std::string &path) {
    struct stat about {};
    if (::stat(path.c_str(), &about) != 0)
        refuse(option, path, std::strerror(errno));
    if (S_ISDIR(about.st_mode))
        refuse(option, path, "a folder, not a file");
    if (!S_ISREG(about.st_mode))
        refuse(option, path, "not a regular file");
    if (about.st_size > off_t(kMostBytes))
        refuse(option, path, "a file of " + std::to_string(about.st_size) + " bytes; a password file holds one line of at most " +
                         std::to_string(kMostBytes) + " bytes");
#ifndef _WIN32
    if ((about.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        warning_ = option + " " + path + " may be read by others than its owner (chmod 600 " + path + ")";
#endif
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        refuse(option, path, std::strerror(errno));
    std::setvbuf(file, nullptr, _IONBF, 0); // no buffer of the C library's holds a copy
    const size_t length = std::fread(text_, 1, kMostBytes, file);
    std::fclose(file);
    text_[length] = '\0';
    char *end = static_cast<char *>(std::memchr(text_, '\n', length));
    size_t line = end == nullptr ? length : size_t(end - text_);
    if (line > 0 && text_[line - 1] == '\r')
        --line;
    wipe(text_ + line, sizeof text_ - line);
}

} // namespace kxsys::lab
