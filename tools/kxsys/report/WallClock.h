// The current time in the timestamp form of the host headers, for stamping watched events.
#pragma once

#include "kxsys/kxSysTypes.h"

namespace kxsys {

kxSysAttrTimestampUTC currentTime();

} // namespace kxsys
