/*
 * Supplies the fixed text and status of each exception type through virtual calls, so a handler
 * that catches the base by reference still gets the derived answers.
 */
#include "tsq/Exception.h"

namespace zu::tsq::exception {

const char *Exception::what() const noexcept { return "unspecified exception"; }
int32_t Exception::errorCode() const noexcept { return -1; }

const char *OutOfRange::what() const noexcept { return "Out of range"; }
// The top bit is set, so the status is negative as a signed value.
int32_t OutOfRange::errorCode() const noexcept { return static_cast<int32_t>(0x8ABC7007u); }

const char *InvalidLocale::what() const noexcept { return "Invalid locale"; }
int32_t InvalidLocale::errorCode() const noexcept { return static_cast<int32_t>(0x8ABC7024u); }

} // namespace zu::tsq::exception
