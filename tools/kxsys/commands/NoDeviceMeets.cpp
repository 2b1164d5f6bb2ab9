/*
 * Reports an empty filter result on the error stream, answering 1.
 */
#include "commands/NoDeviceMeets.h"

namespace kxsys {

int noDeviceMeets(CommandContext &context) {
    context.err << "kxsys: no device meets the --where conditions\n";
    return 1;
}

} // namespace kxsys
