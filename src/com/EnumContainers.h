// The containers that enumerators walk, in runtime memory.
#pragma once

#include <list>
#include <vector>

#include <winapi.h>

#include "com/RuntimeAllocator.h"
#include "tsq/StringBase.h"

namespace zu::com {

using ItemNameList = std::list<zu::tsq::WideString, RuntimeAllocator<zu::tsq::WideString>>;
// Distinct tags, ascending: a bag's snapshot of its tags or its change set, in one flat array.
using TagSet = std::vector<ULONG, RuntimeAllocator<ULONG>>;

} // namespace zu::com
