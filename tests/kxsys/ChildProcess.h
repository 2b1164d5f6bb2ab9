// Runs kxsys as a child process through the C runtime's pipe (popen, _popen on Windows), reading
// its standard output line by line; standard error goes to a file read when the child ends.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace kxsys::testing {

// The kxsys executable beside the test, and a path for a scratch file beside it.
std::string kxsysPath();
std::string scratchPath(const std::string &name);
// Quoted for the platform's command interpreter.
std::string quoted(const std::string &argument);

struct ChildResult {
    int exitStatus = -1;
    std::string out;
    std::string err;
};

class ChildProcess {
public:
    // program: another copy of kxsys to run instead of the one beside the test. shellTail is
    // added to the command line as it is: a redirection of standard output ("> /dev/full") or a
    // pipe into another program.
    explicit ChildProcess(const std::vector<std::string> &arguments, const std::string &program = kxsysPath(),
                          const std::string &shellTail = {});
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;
    ~ChildProcess();

    // The next line of output without its line end; empty once the child closed its output.
    std::optional<std::string> readLine();
    // Reads the rest, waits for the child and answers everything it wrote.
    ChildResult finish();

private:
    std::FILE *pipe_ = nullptr;
    std::string errPath_;
    std::string out_;
};

// Runs to the end.
ChildResult runKxsys(const std::vector<std::string> &arguments);

void writeFile(const std::string &path, const std::string &content);

} // namespace kxsys::testing
