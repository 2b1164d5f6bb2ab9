// Exceptions of the foundation library. Each records its throw site (module text and line),
// answers a fixed text through what() and carries a 32-bit status through errorCode().
#pragma once

#include <cstdint>
#include <exception>

namespace zu::tsq::exception {

class Exception : public std::exception {
public:
    Exception() = default;
    const char *what() const noexcept override;     // "unspecified exception"
    virtual int32_t errorCode() const noexcept;     // -1

    int32_t sourceLine() const noexcept { return sourceLine_; }
    const char *sourceFile() const noexcept { return sourceFile_; }
    void setSource(const char *file, int32_t line) noexcept {
        sourceFile_ = file;
        sourceLine_ = line;
    }

private:
    int32_t sourceLine_ = 0;
    const char *sourceFile_ = nullptr; // static text, never freed
};

class OutOfRange : public Exception {
public:
    const char *what() const noexcept override;     // "Out of range"
    int32_t errorCode() const noexcept override;    // 0x8ABC7007
};

class InvalidLocale : public Exception {
public:
    const char *what() const noexcept override;     // "Invalid locale"
    int32_t errorCode() const noexcept override;    // 0x8ABC7024
};

// Stamps the throw site; every throw site of the foundation throws the result.
template <class E> E withSource(E e, const char *file, int32_t line) {
    e.setSource(file, line);
    return e;
}

} // namespace zu::tsq::exception
