/*
 * Decides from a node's attributes whether it is reported. Excluded kinds and nodes without a
 * product number drop out first; PCI nodes then get a verdict of their own, and the maker's VXI
 * and USB nodes are recognised by vendor number. What is left is judged by its vendor text, the
 * one text read here, so an earlier verdict needs no text buffer.
 */
#include "devices/ReportingRule.h"

#include <algorithm>
#include <iterator>

#include "devices/MakerIds.h"
#include "devices/NodeAttributes.h"
#include "devices/NodeText.h"

namespace zu::devices {
namespace {

// Infrastructure nodes of the tree and bus kinds that are never devices of their own.
constexpr uint32_t kNeverReportedKinds[] = {
    fourCC("root"), fourCC("host"), fourCC("pure"), fourCC("phan"), fourCC("ipv4"), fourCC("gwup"),
    fourCC(" fyb"), fourCC("fyb1"), fourCC("fyb2"), fourCC("fyb3"), fourCC(" tez"), fourCC("itez")};

constexpr uint32_t kAllBits = 0xFFFFFFFFu;

template <class Table> bool isIn(const Table &table, uint32_t number) {
    return std::find(std::begin(table), std::end(table), number) != std::end(table);
}

bool hasNoProductNumber(iDeviceNode &node) {
    return valueOf(node, value::kPrimaryProductId) == 0 && valueOf(node, value::kProductId) == 0 &&
           valueOf(node, value::kSecondaryProductId) == 0;
}

// A PCI node whose parent bus is PCI too is left out. Otherwise the first non-zero vendor number
// decides, in the order primary, secondary, plain; a node with none at all is reported.
bool isReportablePci(iDeviceNode &node) {
    if (kindOf(node, code::kParentBusKind) == kind::kPci)
        return false;
    const uint32_t primaryVendor = valueOf(node, value::kPrimaryVendorId);
    if (primaryVendor == kMakerPciVendorId)
        return true;
    if (primaryVendor != 0)
        return false;
    const uint32_t secondaryVendor = valueOf(node, value::kSecondaryVendorId);
    // The hidden products count only here: 0x7254 is left out under the maker's secondary vendor
    // number, yet reported when the primary one is the maker's.
    if (secondaryVendor == kMakerPciVendorId)
        return !isIn(kHiddenPciProductIds, valueOf(node, value::kProductId));
    if (secondaryVendor != 0)
        return false;
    const uint32_t vendor = valueOf(node, value::kVendorId);
    return vendor == kMakerPciVendorId || vendor == 0;
}

bool isMakerVxi(iDeviceNode &node, uint32_t busKind) {
    return busKind == kind::kVxi && valueOf(node, value::kVendorId) == kMakerVxiManufacturerId;
}

bool isMakerUsb(iDeviceNode &node, uint32_t busKind) {
    return busKind == kind::kUsb && valueOf(node, value::kVendorId) == kMakerUsbVendorId;
}

bool isReportableMakerUsb(iDeviceNode &node) {
    if (kindOf(node, code::kSubKind) == kind::kUsbGateway)
        return valueOf(node, value::kUsbLocation) != kAllBits;
    return true;
}

bool namesTheMaker(iDeviceNode &node, NodeText &vendorText) {
    vendorText.read(node, text::kVendor);
    return vendorText.contains(kMakerVendorText);
}

} // namespace

// The bus kind is read once: a node's attributes do not change while it is in the tree.
bool isReportable(iDeviceNode &node, NodeText &vendorText) {
    const uint32_t busKind = kindOf(node, code::kBusKind);
    if (isIn(kNeverReportedKinds, busKind))
        return false;
    if (busKind == kind::kSignalConditioningChassis)
        return false;
    if (hasNoProductNumber(node))
        return false;
    if (busKind == kind::kPci)
        return isReportablePci(node);
    if (isMakerVxi(node, busKind))
        return true;
    if (isMakerUsb(node, busKind))
        return isReportableMakerUsb(node);
    // Also reached by VXI and USB nodes with another vendor number: the maker's name in the text
    // still gets them reported.
    return namesTheMaker(node, vendorText);
}

bool isReportable(iDeviceNode &node) {
    // Starts without a buffer, so a node decided by kind or number alone allocates none.
    NodeText vendorText(NodeText::NoBufferYet{});
    return isReportable(node, vendorText);
}

} // namespace zu::devices
