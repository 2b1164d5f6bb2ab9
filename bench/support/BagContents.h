// What a bag holds, read back through its interface, and written again into another bag
// through the typed setters, in the order the device translation writes its tags.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include <winapi.h>

#include "kxsys/kxSysInterfaces.h"
#include "kxsys/kxSysTypes.h"

namespace bench {

using WideText = std::basic_string<WCHAR>;

struct TaggedValue {
    ULONG tag;
    std::variant<bool, LONG, ULONG, double, GUID, WideText, kxSysAttrTimestampUTC> value;
};

using BagContents = std::vector<TaggedValue>;

// Every tag of the bag with its value, in the translation's write order.
BagContents readContents(IkxSysPropertyBag &bag);

// Writes each value with the setter of its type.
void writeContents(IkxSysPropertyBag4 &bag, const BagContents &contents);

} // namespace bench
