// The failures kxsys reports, each with the exit status it ends the program with.
#pragma once

#include <winapi.h>

#include <stdexcept>
#include <string>

namespace kxsys {

// The command line is wrong: exit status 2. command names the command whose help explains the
// fault; empty when no command was named yet.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const std::string &message, std::string command = {})
        : std::runtime_error(message), command_(std::move(command)) {}
    const std::string &command() const { return command_; }

private:
    std::string command_;
};

// Standard output cannot be written (a full disk, a closed file): exit status 1.
class OutputFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The run cannot even begin (no module, no device file, a file that does not parse): exit status 1.
class SetupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An operation of the module answered with a failure status: exit status 1.
class OperationFailed : public std::runtime_error {
public:
    OperationFailed(std::string operation, HRESULT status);
    const std::string &operation() const { return operation_; }
    HRESULT status() const { return status_; }

private:
    std::string operation_;
    HRESULT status_;
};

// Throws OperationFailed when status is a failure; answers the status otherwise (S_OK, S_FALSE).
HRESULT check(HRESULT status, const char *operation);

} // namespace kxsys
