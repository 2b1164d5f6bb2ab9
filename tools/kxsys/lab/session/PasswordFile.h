// The password of --password-file: the file's first line, read into memory that is wiped once
// the client library has its copy. A folder, an unreadable or an oversized file is an error
// naming it; a file that others than its owner may read draws a warning, as ssh's keys do.
#pragma once

#include <string>

namespace kxsys::lab {

// Holds the password and wipes it on destruction.
class Password {
public:
    Password() = default;
    Password(const Password &) = delete;
    Password &operator=(const Password &) = delete;
    ~Password();

    const char *text() const { return text_; }
    // Set when the file may be read by its group or others.
    const std::string &warning() const { return warning_; }

    // Throws SetupError naming the option, the file and what is wrong with it.
    void read(const std::string &option, const std::string &path);
    bool empty() const { return text_[0] == '\0'; }

    static constexpr size_t kMostBytes = 4096;

private:
    char text_[kMostBytes + 1] = {};
    std::string warning_;
};

// Overwrites memory in a way the compiler keeps.
void wipe(void *memory, size_t bytes);

} // namespace kxsys::lab
