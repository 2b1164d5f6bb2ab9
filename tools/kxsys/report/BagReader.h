// Reads every property of a bag through its tag enumerator and typed getters.
#pragma once

#include "kxsys/kxSysInterfaces.h"
#include "report/DeviceRecord.h"

namespace kxsys {

// The item name is the bag's kTagItemName text, or fallbackItem when the bag has none. A value
// the bag refuses to hand over is kept as unreadable rather than dropped, so that the reader
// sees the tag was there.
DeviceRecord readBag(IkxSysPropertyBag *bag, const std::string &fallbackItem = {});

} // namespace kxsys
