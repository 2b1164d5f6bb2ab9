// The bag's storage: tag -> owned value, and sets of tags, all in runtime-allocator memory.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <utility>

#include <winapi.h>

#include "com/EnumContainers.h"
#include "com/RuntimeAllocator.h"
#include "propertybag/CkxPropertyValue.h"

namespace zu::propertybag {

using OwnedValue = std::unique_ptr<CkxPropertyValue>; // value objects free themselves to the runtime
using ValueMap = std::map<ULONG, OwnedValue, std::less<ULONG>,
                          zu::com::RuntimeAllocator<std::pair<const ULONG, OwnedValue>>>;
using TagSet = zu::com::TagSet;

} // namespace zu::propertybag
