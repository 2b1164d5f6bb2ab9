// kxsys: shows what the zuvornsys expert module reports, loading it as a host framework does.
#include "cli/RunKxsys.h"

#include <iostream>

int main(int argc, char **argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return kxsys::runKxsys(arguments, std::cout, std::cerr);
}
