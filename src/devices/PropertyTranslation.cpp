#include "devices/PropertyTranslation.h"

#include <cstring>

#include "brindle/CzuLock.h"
#include "com/StatusBoundary.h"
#include "devices/BusKindTable.h"
#include "devices/DeviceInventory.h"
#include "devices/MakerIds.h"
#include "devices/NodeAttributes.h"
#include "devices/NodeText.h"
#include "devices/ShortWideText.h"
#include "tsq/StringBase.h"

namespace zu::devices {
namespace {

const WCHAR kEmptyText[1] = {0};

// A bag that ran out of memory lacks the value: the fill fails rather than hand out a bag without
// it. Other setter answers are not examined.
void put(HRESULT setterStatus) {
    if (setterStatus == E_OUTOFMEMORY)
        zu::com::throwStatus(E_OUTOFMEMORY);
}

constexpr size_t kSerialLength = 16;
constexpr char kUsbSerialPrefix[] = "USB:";
constexpr LONG kFixed102AValue = LONG(0x80000064u);

// Vendor and product texts go to the host unit by unit, each byte one code unit (Latin-1); the
// library's "????" as the empty text.
void widenKnownText(const NodeText &text, ShortWideText &wide) {
    if (text.isUnknown())
        wide.clear();
    else
        wide.assignUnitByUnit(text.c_str());
}

// The vendor text matters on PCI and USB only: a device on another bus counts as the maker's
// whatever its vendor text says, and so does one whose vendor is unknown. An empty vendor text on
// PCI or USB gives false, as it contains neither name.
bool isMakerProduct(uint32_t busKind, const NodeText &vendor) {
    if (busKind != kind::kPci && busKind != kind::kUsb)
        return true;
    if (vendor.isUnknown())
        return true;
    return vendor.contains(kMakerVendorText) || vendor.contains("ZU");
}

// At most sixteen characters, built in place: no heap block for so short a text.
class SerialText {
public:
    const char *c_str() const { return text_; }
    // "%.08X", written out by hand as for item names.
    void appendHex8(uint32_t number) {
        static const char kDigits[] = "0123456789ABCDEF";
        // Two groups fill the sixteen places exactly; a group that would not fit is left out
        // whole.
        if (length_ + 8 > kSerialLength)
            return;
        // Highest four bits first, so leading zeros stay: 0x1A2B becomes 00001A2B.
        for (int shift = 28; shift >= 0; shift -= 4)
            text_[length_++] = kDigits[(number >> shift) & 0xFu];
        text_[length_] = '\0';
    }
    // Replaces what was there. strnlen looks at sixteen bytes at most, and the array's seventeenth
    // keeps room for the NUL.
    void assignCut(const char *text) {
        length_ = strnlen(text, kSerialLength);
        std::memcpy(text_, text, length_);
        text_[length_] = '\0';
    }

private:
    char text_[kSerialLength + 1] = {};
    size_t length_ = 0;
};

// USB:1234 gives 1234; a text without the prefix, or the prefix alone, gives an empty serial.
// Replaces what `text` held.
SerialText usbGatewaySerial(iDeviceNode &node, NodeText &text) {
    SerialText serial;
    text.read(node, text::kUsbSerial);
    const size_t prefixLength = sizeof kUsbSerialPrefix - 1;
    if (text.startsWith(kUsbSerialPrefix) && std::strlen(text.c_str()) > prefixLength)
        serial.assignCut(text.c_str() + prefixLength);
    return serial;
}

// A non-zero high half gives sixteen digits, so high 1 and low 2 make 0000000100000002. Without it
// the low half gives eight, except that 1 and 0xFFFFFFFF count as no serial. A USB gateway's text
// is asked for only when both halves are zero.
SerialText serialText(iDeviceNode &node, uint32_t busKind, NodeText &text) {
    SerialText serial;
    const uint32_t high = valueOf(node, value::kSerialHigh);
    if (high != 0) {
        serial.appendHex8(high);
        serial.appendHex8(valueOf(node, value::kSerialLow));
        return serial;
    }
    const uint32_t low = valueOf(node, value::kSerialLow);
    if (low == 0) {
        if (busKind == kind::kUsb && kindOf(node, code::kSubKind) == kind::kUsbGateway)
            return usbGatewaySerial(node, text);
        return serial;
    }
    if (low != 1 && low != 0xFFFFFFFFu)
        serial.appendHex8(low);
    return serial;
}

void setNodeGuid(IkxSysPropertyBag &bag, iDeviceNode &node) {
    const RuntimeBlock block = dataBlockOf(node, kNodeGuidBlock);
    if (!block)
        return;
    GUID guid;
    // Copied bytewise, so the GUID's place in the block needs no alignment.
    std::memcpy(&guid, static_cast<const unsigned char *>(block.get()) + kNodeGuidOffset, sizeof guid);
    put(bag.SetGUID(kTagNodeGuid, guid));
}

void setNodeName(IkxSysPropertyBag &bag, iDeviceNode &node, NodeText &text, ShortWideText &wide) {
    text.read(node, text::kNodeName);
    // An unknown name leaves the tag unwritten, whereas unknown vendor and product names are
    // written as empty texts.
    if (text.isUnknown())
        return;
    wide.assignFromSystemCodePage(text.c_str());
    put(bag.SetString(kTagNodeName, wide.c_str()));
}

uint32_t firstNonZero(iDeviceNode &node, const uint32_t (&attributes)[3]) {
    for (uint32_t attribute : attributes)
        if (const uint32_t number = valueOf(node, attribute))
            return number;
    return 0;
}

uint32_t makerVendorIdOfBus(uint32_t busKind) {
    switch (busKind) {
    case kind::kPci: return kMakerPciVendorId;
    case kind::kUsb: return kMakerUsbVendorId;
    case kind::kVxi: return kMakerVxiManufacturerId;
    default: return 0;
    }
}

// Vendor and product are each the first non-zero number in the order primary, secondary, plain. A
// missing vendor falls back to the maker's own number for the bus; a missing product has no
// fallback. Zero is not written for either.
void setIdentifiers(IkxSysPropertyBag &bag, iDeviceNode &node, uint32_t busKind) {
    uint32_t vendorId =
        firstNonZero(node, {value::kPrimaryVendorId, value::kSecondaryVendorId, value::kVendorId});
    if (vendorId == 0)
        vendorId = makerVendorIdOfBus(busKind);
    if (vendorId != 0)
        put(bag.SetULong(kTagVendorId, vendorId));
    const uint32_t productId =
        firstNonZero(node, {value::kPrimaryProductId, value::kSecondaryProductId, value::kProductId});
    if (productId != 0)
        put(bag.SetULong(kTagProductId, productId));
}

void setBusLocation(IkxSysPropertyBag &bag, iDeviceNode &node, uint32_t busKind) {
    // A bus kind without a table row gets no location tags at all, not even the bus class.
    const BusKindRow *row = findBusKindRow(busKind);
    if (row == nullptr)
        return;
    put(bag.SetULong(kTagBusClass, row->busClass));
    if (busKind == kind::kPci) {
        put(bag.SetULong(kTagPciLocationA, valueOf(node, value::kPciLocationA)));
        put(bag.SetULong(kTagPciLocationB, valueOf(node, value::kPciLocationB)));
        put(bag.SetULong(kTagPciLocationC, valueOf(node, value::kPciLocationC)));
    } else if (busKind == kind::kUsb) {
        put(bag.SetULong(kTagUsbLocation, valueOf(node, value::kUsbLocation)));
    }
    if (row->hasChassisPair) {
        put(bag.SetLong(kTagLocationNumber, LONG(valueOf(node, value::kChassisNumber))));
        put(bag.SetString(kTagLocationText, kEmptyText));
    }
}

// One text buffer serves every text of the device in turn, and the wide texts are built in
// place: a device costs the runtime at most one buffer and the heap nothing for its texts.
void translate(iDeviceNode &node, const WCHAR *itemName, IkxSysPropertyBag &bag, NodeText &text) {
    text.read(node, text::kProduct);
    ShortWideText product;
    widenKnownText(text, product);
    text.read(node, text::kVendor);
    ShortWideText wide;
    widenKnownText(text, wide);
    put(bag.SetString(kTagVendorName, wide.c_str()));
    put(bag.SetString(kTagProductName, product.c_str()));

    const uint32_t busKind = kindOf(node, code::kBusKind);
    // `text` still holds the vendor text, the last one read. This must stay ahead of serialText
    // and setNodeName, which may read other texts into it.
    put(bag.SetBool(kTagMakerProduct, isMakerProduct(busKind, text) ? TRUE : FALSE));
    put(bag.SetLong(kTagFixed101C, 1));
    put(bag.SetString(kTagItemName, itemName));

    wide.assignFromSystemCodePage(serialText(node, busKind, text).c_str());
    put(bag.SetString(kTagSerialNumber, wide.c_str()));
    setNodeGuid(bag, node);
    setNodeName(bag, node, text, wide);

    put(bag.SetLong(kTagFixed102A, kFixed102AValue));
    put(bag.SetLong(kTagFixed1024, 1));
    put(bag.SetBool(kTagFixed1001, TRUE));
    // Written only when true: other devices get no such tag rather than FALSE.
    if (busKind == kind::kSimulated || kindOf(node, code::kSubKind) == kind::kSimulated)
        put(bag.SetBool(kTagSimulated, TRUE));

    setIdentifiers(bag, node, busKind);
    setBusLocation(bag, node, busKind);
}

HRESULT fillByName(DeviceInventory &inventory, const char *name, const WCHAR *itemName, IkxSysPropertyBag &bag) {
    const Brindle::CzuLock guard = inventory.lock();
    iDeviceNode *node = inventory.findDevice(name);
    if (node == nullptr)
        return KXSYS_E_NO_ITEM;
    NodeText text;
    translate(*node, itemName, bag, text);
    return S_OK;
}

// Whether `wide` is a non-empty name of at most kShortName units below 0x80, then copied into
// `narrow`. Those units are the same bytes in every ANSI code page, so such a name, as the
// names the module hands out are, needs no conversion through the system code page.
constexpr size_t kShortName = 32;
bool narrowedShortAscii(const WCHAR *wide, char (&narrow)[kShortName + 1]) {
    if (wide == nullptr)
        return false;
    for (size_t i = 0;; ++i) {
        if (wide[i] == 0) {
            narrow[i] = '\0';
            return i != 0;
        }
        if (i == kShortName || wide[i] >= 0x80)
            return false;
        narrow[i] = char(wide[i]);
    }
}

} // namespace

HRESULT fillProperties(DeviceInventory &inventory, const WCHAR *itemName, IkxSysPropertyBag &bag) {
    char shortName[kShortName + 1];
    if (narrowedShortAscii(itemName, shortName))
        return fillByName(inventory, shortName, itemName, bag);
    const zu::tsq::AnsiString name(itemName);
    if (name.empty())
        return KXSYS_E_NO_ITEM;
    return fillByName(inventory, name.c_str(), itemName, bag);
}

HRESULT fillProperties(DeviceInventory &inventory, uint32_t identifier, const WCHAR *itemName,
                       IkxSysPropertyBag &bag, NodeText &text, std::optional<uint32_t> ahead,
                       std::optional<uint32_t> afterAhead) {
    const Brindle::CzuLock guard = inventory.lock();
    iDeviceNode *node = inventory.findDevice(identifier);
    if (ahead)
        inventory.prepareRead(*ahead);
    if (afterAhead)
        inventory.prepareLookUp(*afterAhead);
    if (node == nullptr)
        return KXSYS_E_NO_ITEM;
    translate(*node, itemName, bag, text);
    return S_OK;
}

} // namespace zu::devices
