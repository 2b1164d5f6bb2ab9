// What a running command is handed. The expert session is begun on the first call of session():
// the device file chosen and checked, the module loaded, the expert started.
#pragma once

#include "options/Invocation.h"

#include <memory>
#include <ostream>

namespace kxsys {

class ExpertSession;

class CommandContext {
public:
    CommandContext(const Invocation &invocation, std::ostream &out, std::ostream &err);
    CommandContext(const CommandContext &) = delete;
    CommandContext &operator=(const CommandContext &) = delete;
    ~CommandContext();

    const Invocation &invocation;
    std::ostream &out;
    std::ostream &err;

    ExpertSession &session();

private:
    std::unique_ptr<ExpertSession> session_;
};

} // namespace kxsys
