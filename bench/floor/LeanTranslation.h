// The floor of every goal that reads devices: the reporting rule and the property translation
// written straight through, making the same node reads in the same order and the same bag writes
// as the module, with nothing around them (no inventory, no lock, no object but the bag).
// FloorCheck.h proves the sameness before anything is timed.
#pragma once

#include <cstdint>

#include <winapi.h>

#include "floor/LeanText.h"
#include "kxsys/kxSysInterfaces.h"
#include "runtime/iDeviceNode.h"

namespace bench {

// Whether the module lists the node; `text` serves the vendor text where the rule needs it.
bool leanIsReportable(iDeviceNode &node, LeanText &text);

// Writes the node's properties into `bag`, under `itemName`.
void leanFill(iDeviceNode &node, const WCHAR *itemName, IkxSysPropertyBag &bag, LeanText &text);

// The eight lower-case hexadecimal digits of an identifier, as item names are written.
struct LeanItemName {
    WCHAR units[9];
    explicit LeanItemName(uint32_t identifier);
};

// The identifier an item name writes, or 0 when it is not eight hexadecimal digits.
uint32_t leanIdentifierOf(const WCHAR *itemName);

} // namespace bench
