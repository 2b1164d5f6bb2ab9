// Fills a property bag with the attributes of the listed device an item name designates.
#pragma once

#include <cstdint>
#include <optional>

#include <winapi.h>

#include "kxsys/kxSysInterfaces.h"

namespace zu::devices {

class DeviceInventory;
class NodeText;

// S_OK, or KXSYS_E_NO_ITEM when the name is empty or names no listed device. Holds the
// inventory lock from the look-up to the last bag write, so the node cannot be removed while it
// is read. A setter that answers E_OUTOFMEMORY and a text the runtime could not deliver whole
// fail the fill; other setter answers are ignored. Conversion failures and memory exhaustion leave
// as exceptions (E_OUTOFMEMORY thrown as a status or std::bad_alloc), with the lock and every
// buffer released.
HRESULT fillProperties(DeviceInventory &inventory, const WCHAR *itemName, IkxSysPropertyBag &bag);

// The same for the listed device of a known identifier, whose item name is `itemName`: S_OK, or
// KXSYS_E_NO_ITEM when no listed device has the identifier. The device's texts are read into
// `text`, so that a caller filling many bags makes one text buffer for all of them. A caller that
// fills more of them at once names one it fills soon in `ahead`, whose node starts coming into
// the cache while this one is read, and the one after that in `afterAhead`, whose look-up is
// prepared likewise. Neither changes what is filled.
HRESULT fillProperties(DeviceInventory &inventory, uint32_t identifier, const WCHAR *itemName,
                       IkxSysPropertyBag &bag, NodeText &text, std::optional<uint32_t> ahead = std::nullopt,
                       std::optional<uint32_t> afterAhead = std::nullopt);

} // namespace zu::devices
