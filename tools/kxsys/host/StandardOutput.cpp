/*
 * A stream buffer that collects up to 8192 bytes and sends them to file descriptor 1 when it is
 * full, flushed or destroyed. Each of these goes through drain, which empties the buffer and has
 * writeAll repeat partial writes until the bytes are out. The first error stays in error_, which
 * outputFailure and readerWentAway read back through the stream's buffer.
 */
#include "host/StandardOutput.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace kxsys {
namespace {

constexpr int kStandardOutput = 1;

// Returns the count written, or -1 with errno set.
long writeSome(const char *data, size_t size) {
#ifdef _WIN32
    const unsigned chunk = size > 0x40000000u ? 0x40000000u : unsigned(size);
    return _write(kStandardOutput, data, chunk);
#else
    return long(::write(kStandardOutput, data, size));
#endif
}

} // namespace

StandardOutput::StandardOutput() { setp(buffer_, buffer_ + sizeof buffer_); }

StandardOutput::~StandardOutput() { drain(); }

StandardOutput::int_type StandardOutput::overflow(int_type c) {
    if (!drain())
        return traits_type::eof();
    // An eof argument brings no character to store; not_eof is returned because eof itself would
    // report failure.
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

int StandardOutput::sync() { return drain() ? 0 : -1; }

bool StandardOutput::drain() {
    const size_t size = size_t(pptr() - pbase());
    // Resetting the pointers before the error test is what drops pending text after a failure. The
    // bytes stay in buffer_ for writeAll.
    setp(buffer_, buffer_ + sizeof buffer_);
    if (error_ != 0)
        return false;
    return writeAll(buffer_, size);
}

bool StandardOutput::writeAll(const char *data, size_t size) {
    while (size > 0) {
        const long written = writeSome(data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A write of 0 bytes counts as EIO, since retrying it could loop forever.
            error_ = written < 0 && errno != 0 ? errno : EIO;
            return false;
        }
        data += written;
        size -= size_t(written);
    }
    return true;
}

std::string outputFailure(std::ostream &out) {
    if (out.good())
        return {};
    const auto *standard = dynamic_cast<const StandardOutput *>(out.rdbuf());
    if (standard == nullptr || standard->error() == 0)
        return "unknown error";
    return std::strerror(standard->error());
}

bool readerWentAway(std::ostream &out) {
    const auto *standard = dynamic_cast<const StandardOutput *>(out.rdbuf());
    return standard != nullptr && standard->error() == EPIPE;
}

} // namespace kxsys
