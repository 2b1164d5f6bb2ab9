// kxsys: shows what the zuvornsys expert module reports, loading it as a host framework does.
#include "cli/RunKxsys.h"
#include "host/ProgramArguments.h"
#include "host/StandardOutput.h"

#include <iostream>

int main(int argc, char **argv) {
    kxsys::StandardOutput standardOutput;
    std::ostream out(&standardOutput);
    return kxsys::runKxsys(kxsys::programArguments(argc, argv), out, std::cerr);
}
