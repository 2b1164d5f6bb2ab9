// Reading a device node's attributes by number, and the blocks it hands out.
#pragma once

#include <cstdint>
#include <memory>

#include "com/RuntimeOwner.h"
#include "runtime/RuntimeMemory.h"
#include "runtime/iDeviceNode.h"

namespace zu::devices {

// Attribute numbers the module reads; the runtime defines them.
namespace code {
inline constexpr uint32_t kBusKind = 1;
inline constexpr uint32_t kSubKind = 2;
inline constexpr uint32_t kParentBusKind = 3;
} // namespace code

namespace value {
inline constexpr uint32_t kIdentifier = 0;
inline constexpr uint32_t kVendorId = 1;
inline constexpr uint32_t kProductId = 2;
inline constexpr uint32_t kSerialLow = 3;
inline constexpr uint32_t kPciLocationA = 4;
inline constexpr uint32_t kPciLocationB = 6;
inline constexpr uint32_t kPciLocationC = 7;
inline constexpr uint32_t kChassisNumber = 10;
inline constexpr uint32_t kSerialHigh = 12;
inline constexpr uint32_t kPrimaryProductId = 19;
inline constexpr uint32_t kPrimaryVendorId = 20;
inline constexpr uint32_t kUsbLocation = 21;
inline constexpr uint32_t kSecondaryVendorId = 23;
inline constexpr uint32_t kSecondaryProductId = 24;
} // namespace value

namespace text {
inline constexpr uint32_t kNodeName = 1;
inline constexpr uint32_t kUsbSerial = 5;
inline constexpr uint32_t kProduct = 6;
inline constexpr uint32_t kVendor = 7;
} // namespace text

// Bus and device kinds, as four-character codes.
namespace kind {
inline constexpr uint32_t kPci = fourCC(" pci");
inline constexpr uint32_t kUsb = fourCC(" usb");
inline constexpr uint32_t kVxi = fourCC(" vxi");
inline constexpr uint32_t kSimulated = fourCC(" sim");
inline constexpr uint32_t kUsbGateway = fourCC("gwup");
inline constexpr uint32_t kSignalConditioningChassis = fourCC("jolw");
inline constexpr uint32_t kModularChassis = fourCC("vbtk");
} // namespace kind

inline uint32_t kindOf(iDeviceNode &node, uint32_t attribute) {
    return node.kindAttribute(attribute, nullptr);
}

inline uint32_t valueOf(iDeviceNode &node, uint32_t attribute) {
    return node.numberAttribute(attribute, nullptr);
}

// A block from the runtime allocator, returned to it however the owner's scope is left.
using zu::com::RuntimeBlock;

// Null when the node has no such block. The call has no status, so a block the runtime could not
// allocate looks absent too: telling the two apart is the runtime's to report, not the module's
// to guess.
inline RuntimeBlock dataBlockOf(iDeviceNode &node, uint32_t code) {
    return RuntimeBlock(node.dataBlock(code, nullptr));
}

} // namespace zu::devices
