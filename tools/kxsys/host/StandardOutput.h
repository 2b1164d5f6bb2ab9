// Standard output as kxsys writes it: buffered, every write to the file checked. The first
// failure is kept and what follows is dropped, so that a run that cannot write ends with one
// message rather than one per line, and never with a cut output and a success.
#pragma once

#include <ostream>
#include <streambuf>
#include <string>

namespace kxsys {

class StandardOutput final : public std::streambuf {
public:
    StandardOutput();
    StandardOutput(const StandardOutput &) = delete;
    StandardOutput &operator=(const StandardOutput &) = delete;
    ~StandardOutput() override;

    // errno of the first failed write; 0 while every write succeeded.
    int error() const { return error_; }

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    bool drain();
    bool writeAll(const char *data, size_t size);

    char buffer_[8192];
    int error_ = 0;
};

// The reason the stream's writes failed, in words; empty when they did not, or when the stream
// is not a StandardOutput and its failure has no recorded cause ("unknown error" then).
std::string outputFailure(std::ostream &out);

// True when the failure is the reader having gone (a closed pipe, as after "| head"): the quiet
// ending a pipeline expects, not an error to report.
bool readerWentAway(std::ostream &out);

} // namespace kxsys
