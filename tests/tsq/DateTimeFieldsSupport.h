// Comparing and printing calendar records in test expectations.
#pragma once

#include <ostream>

#include "kxsys/kxSysTypes.h"

// Compares the raw fields without normalising: 2015-13-01 and 2016-01-01 are unequal here.
inline bool operator==(const DateTimeFields &a, const DateTimeFields &b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
           a.minute == b.minute && a.second == b.second;
}

// Fields print unpadded, and negative ones keep their sign after the separator.
inline std::ostream &operator<<(std::ostream &out, const DateTimeFields &f) {
    return out << f.year << "-" << f.month << "-" << f.day << " " << f.hour << ":" << f.minute << ":"
               << f.second;
}
