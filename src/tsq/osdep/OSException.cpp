/*
 * Supplies the defaults of a system failure, which WinError keeps when it finds nothing better.
 */
#include "tsq/osdep/OSException.h"

namespace zu::tsq::osdep {

OSException::OSException() : message_("Unknown error") {}

const char *OSException::what() const noexcept { return message_.c_str(); }

int32_t OSException::errorCode() const noexcept { return 42; }

} // namespace zu::tsq::osdep
