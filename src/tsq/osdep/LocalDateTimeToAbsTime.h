// Local calendar time to AbsTime, through the platform's _mktime64.
#pragma once

#include <ctime>

#include "kxsys/kxSysTypes.h"
#include "tsq/AbsTime.h"

namespace zu::tsq::osdep {

// Throws OutOfRange (tsq\osdep\LocalDateTimeToAbsTime, 44) unless _mktime64 gives a positive count.
AbsTime LocalDateTimeToAbsTime(const std::tm &fields);

// Zero for a year of 1903 or earlier and for every failure; never throws.
AbsTime DateTimeFieldsToAbsTime(const DateTimeFields &fields);

} // namespace zu::tsq::osdep
