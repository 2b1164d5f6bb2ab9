// The containers that enumerators walk, in runtime memory.
#pragma once

#include <functional>
#include <list>
#include <set>

#include <winapi.h>

#include "com/RuntimeAllocator.h"
#include "tsq/StringBase.h"

namespace zu::com {

using ItemNameList = std::list<zu::tsq::WideString, RuntimeAllocator<zu::tsq::WideString>>;
using TagSet = std::set<ULONG, std::less<ULONG>, RuntimeAllocator<ULONG>>;

} // namespace zu::com
