// AbsTime to local calendar time, through the platform's local-time functions.
#pragma once

#include <ctime>

#include "kxsys/kxSysTypes.h"
#include "tsq/AbsTime.h"

namespace zu::tsq::osdep {

// The nine broken-down local fields; falls back to the file-time functions for times the C
// runtime does not break down. Throws OutOfRange.
std::tm AbsTimeToLocalTm(const AbsTime &time, bool roundToNearest);

// All -1 for the zero time or any failure; never throws.
DateTimeFields AbsTimeToDateTimeFields(const AbsTime &time);

} // namespace zu::tsq::osdep
