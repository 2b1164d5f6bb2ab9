/*
 * Starts a program through the shell with its standard error sent to a scratch file, and collects
 * its output and exit status. The constructor builds the command line and opens the pipe; readLine
 * hands out lines while keeping the raw text, and finish drains what is left, closes the pipe and
 * only then reads the error file. A null pipe marks a child that failed to start or was already
 * finished, and the reading methods check for it first. The destructor closes a pipe still open
 * and deletes the scratch file.
 */
#include "ChildProcess.h"

#include "host/ProgramLocation.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#ifdef _WIN32
#include <process.h>
#define popen _popen
#define pclose _pclose
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace kxsys::testing {
namespace {

int processId() {
#ifdef _WIN32
    return _getpid();
#else
    return getpid();
#endif
}

std::string commandLine(const std::string &program, const std::vector<std::string> &arguments,
                        const std::string &errPath, const std::string &shellTail) {
    std::string command = quoted(program);
    for (const std::string &argument : arguments)
        command += " " + quoted(argument);
    // The error redirection precedes the tail, so with a tail such as "| other" it applies to this
    // program and not to the one behind the pipe.
    command += " 2>" + quoted(errPath);
    if (!shellTail.empty())
        command += " " + shellTail;
#ifdef _WIN32
    // cmd.exe strips the first and last quote of its command line when it starts with one.
    command = "\"" + command + "\"";
#endif
    return command;
}

int exitStatusOf(int closeStatus) {
#ifdef _WIN32
    return closeStatus;
#else
    // On POSIX pclose answers a wait status that must be decoded. Death by a signal becomes 128
    // plus its number, as shells report it: signal 11 gives 139.
    return WIFEXITED(closeStatus) ? WEXITSTATUS(closeStatus) : 128 + WTERMSIG(closeStatus);
#endif
}

// A file that cannot be opened reads as empty text, without an error.
std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void dropCarriageReturn(std::string &line) {
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
}

// Text-mode output on Windows ends its lines with CR LF.
std::string withoutCarriageReturns(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

} // namespace

std::string kxsysPath() {
#ifdef _WIN32
    return joinPath(programDirectory(), "kxsys.exe");
#else
    return joinPath(programDirectory(), "kxsys");
#endif
}

std::string scratchPath(const std::string &name) {
    // The process id keeps test programs running at the same time apart; within one process the
    // same name gives the same path.
    return joinPath(programDirectory(), "kxsys-e2e-" + std::to_string(processId()) + "-" + name);
}

std::string quoted(const std::string &argument) {
#ifdef _WIN32
    return "\"" + argument + "\"";
#else
    std::string text = "'";
    // A single quote cannot be escaped inside single quotes, so the text is closed, an escaped
    // quote added and the text reopened: it's becomes 'it'\''s'.
    for (char c : argument)
        text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return text + "'";
#endif
}

ChildProcess::ChildProcess(const std::vector<std::string> &arguments, const std::string &program,
                           const std::string &shellTail)
    : errPath_(scratchPath("stderr.txt")) {
    std::fflush(nullptr);
    pipe_ = popen(commandLine(program, arguments, errPath_, shellTail).c_str(), "r");
}

ChildProcess::~ChildProcess() {
    if (pipe_ != nullptr)
        pclose(pipe_);
    std::remove(errPath_.c_str());
}

std::optional<std::string> ChildProcess::readLine() {
    if (pipe_ == nullptr)
        return std::nullopt;
    std::string line;
    char chunk[512];
    // fgets returns at most 511 characters at a time, so a longer line is joined from several
    // chunks until its newline or the end of output.
    while (std::fgets(chunk, sizeof chunk, pipe_) != nullptr) {
        line += chunk;
        if (!line.empty() && line.back() == '\n')
            break;
    }
    // Tested before the newline is stripped: a blank line is still "\n" here and is returned as an
    // empty string, while nullopt means the output has ended.
    if (line.empty())
        return std::nullopt;
    out_ += line;
    if (line.back() == '\n')
        line.pop_back();
    dropCarriageReturn(line);
    return line;
}

ChildResult ChildProcess::finish() {
    ChildResult result;
    if (pipe_ == nullptr)
        return result;
    // Draining before pclose matters: a child with more to write could otherwise block on a full
    // pipe or fail on a closed one.
    while (readLine()) {
    }
    result.exitStatus = exitStatusOf(pclose(pipe_));
    // Cleared so that the destructor does not close the pipe again; a second finish returns the
    // default result with status -1.
    pipe_ = nullptr;
    result.out = withoutCarriageReturns(out_);
    result.err = withoutCarriageReturns(readFile(errPath_));
    return result;
}

ChildResult runKxsys(const std::vector<std::string> &arguments) { return ChildProcess(arguments).finish(); }

void writeFile(const std::string &path, const std::string &content) {
    // The temporary stream is flushed and closed at the end of this statement, so a child started
    // next sees the whole content. Binary mode keeps line ends as given.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

} // namespace kxsys::testing
