// kxsys: shows what the zuvornsys expert module reports, loading it as a host framework does.
#include "commands/RunKxsys.h"

#ifdef KXSYS_WITH_LAB
#include "lab/LabCommands.h"
#endif

#include <iostream>

int main(int argc, char **argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
#ifdef KXSYS_WITH_LAB
    if (!arguments.empty() && kxsys::lab::isLabCommand(arguments[0]))
        return kxsys::lab::runLabCommand(arguments[0], {arguments.begin() + 1, arguments.end()}, std::cout, std::cerr);
#endif
    return kxsys::runKxsys(arguments, std::cout, std::cerr);
}
