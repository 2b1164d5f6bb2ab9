/*
 * Decides from a node's attributes whether it is listed, fills a bag from them, and turns
 * identifiers into item names and back. Many reads are made only when earlier answers call for
 * them, and requireSameWork compares the sequence of reads as well as the results. Early returns,
 * the order of operands around && and || and the order of statements are therefore part of the
 * behaviour, even where a rearrangement would give the same value.
 */
#include "floor/LeanTranslation.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "devices/MakerIds.h"
#include "runtime/RuntimeMemory.h"

namespace bench {
namespace {

using zu::devices::kMakerPciVendorId;
using zu::devices::kMakerUsbVendorId;
using zu::devices::kMakerVxiManufacturerId;

constexpr uint32_t kPci = fourCC(" pci"), kUsb = fourCC(" usb"), kVxi = fourCC(" vxi"), kSim = fourCC(" sim"),
                   kGateway = fourCC("gwup");

constexpr uint32_t kNeverListed[] = {fourCC("root"), fourCC("host"), fourCC("pure"), fourCC("phan"),
                                     fourCC("ipv4"), fourCC("gwup"), fourCC(" fyb"), fourCC("fyb1"),
                                     fourCC("fyb2"), fourCC("fyb3"), fourCC(" tez"), fourCC("itez"),
                                     fourCC("jolw")};

template <class Table> bool isIn(const Table &table, uint32_t number) {
    return std::find(std::begin(table), std::end(table), number) != std::end(table);
}

uint32_t value(iDeviceNode &node, uint32_t attribute) { return node.numberAttribute(attribute, nullptr); }
uint32_t code(iDeviceNode &node, uint32_t attribute) { return node.kindAttribute(attribute, nullptr); }

// Attribute 20 decides alone when it is nonzero. Otherwise attribute 23 decides if nonzero: the
// maker's id is accepted unless the product is in the hidden table, and another id is refused.
// With both 0, attribute 1 must be the maker's id or 0.
bool pciListed(iDeviceNode &node) {
    if (code(node, 3) == kPci)
        return false;
    const uint32_t primary = value(node, 20);
    if (primary != 0)
        return primary == kMakerPciVendorId;
    const uint32_t secondary = value(node, 23);
    if (secondary == kMakerPciVendorId)
        return !isIn(zu::devices::kHiddenPciProductIds, value(node, 2));
    if (secondary != 0)
        return false;
    const uint32_t vendor = value(node, 1);
    return vendor == kMakerPciVendorId || vendor == 0;
}

// A bus kind without a row gets no bus class and no location values; chassisPair adds a location
// number and an empty location text.
struct BusRow {
    uint32_t kind, busClass;
    bool chassisPair;
};
constexpr BusRow kBusRows[] = {
    {fourCC(" 232"), 5, false}, {fourCC(" 422"), 5, false}, {fourCC(" 423"), 5, false}, {fourCC(" 485"), 5, false},
    {fourCC(" isa"), 0, false}, {fourCC("iisa"), 0, false}, {fourCC(" 802"), 0, false}, {fourCC("1284"), 0, false},
    {fourCC("1394"), 0, false}, {fourCC("card"), 0, false}, {fourCC("pccd"), 0, false}, {kSim, 0, false},
    {kPci, 1, true},            {kUsb, 2, false},           {fourCC("4881"), 3, false}, {fourCC("4882"), 3, false},
    {kVxi, 4, true},            {fourCC("vbtk"), 9, true},  {fourCC("pers"), 10, true}};

// Up to sixteen characters of serial text.
struct Serial {
    char text[17] = {};
    size_t length = 0;
    // Appends eight digits with leading zeros and does not check for room. Two calls fill the
    // sixteen characters and leave the final null.
    void hex8(uint32_t number) {
        static const char kDigits[] = "0123456789ABCDEF";
        for (int shift = 28; shift >= 0; shift -= 4)
            text[length++] = kDigits[(number >> shift) & 0xFu];
    }
};

// A nonzero attribute 12 gives sixteen digits whatever attribute 3 holds: 1 and 2 give
// 0000000100000002. Otherwise attribute 3 gives eight digits, but 1 and 0xFFFFFFFF give an empty
// serial. If it is 0, a USB gateway may supply up to sixteen characters after "USB:".
Serial serialOf(iDeviceNode &node, uint32_t bus, LeanText &text) {
    Serial serial;
    const uint32_t high = value(node, 12);
    if (high != 0) {
        serial.hex8(high);
        serial.hex8(value(node, 3));
        return serial;
    }
    const uint32_t low = value(node, 3);
    if (low == 0) {
        if (bus == kUsb && code(node, 2) == kGateway) {
            const char *usb = text.read(node, 5);
            if (std::strncmp(usb, "USB:", 4) == 0 && usb[4] != '\0') {
                serial.length = strnlen(usb + 4, 16);
                std::memcpy(serial.text, usb + 4, serial.length);
            }
        }
    } else if (low != 1 && low != 0xFFFFFFFFu) {
        serial.hex8(low);
    }
    return serial;
}

uint32_t firstNonZero(iDeviceNode &node, uint32_t a, uint32_t b, uint32_t c) {
    if (uint32_t n = value(node, a))
        return n;
    if (uint32_t n = value(node, b))
        return n;
    return value(node, c);
}

} // namespace

bool leanIsReportable(iDeviceNode &node, LeanText &text) {
    const uint32_t bus = code(node, 1);
    if (isIn(kNeverListed, bus))
        return false;
    if (value(node, 19) == 0 && value(node, 2) == 0 && value(node, 24) == 0)
        return false;
    if (bus == kPci)
        return pciListed(node);
    if (bus == kVxi && value(node, 1) == kMakerVxiManufacturerId)
        return true;
    // A gateway whose attribute 21 is 0xFFFFFFFF is refused here without a look at the vendor
    // text; USB nodes with another vendor id fall through to that text.
    if (bus == kUsb && value(node, 1) == kMakerUsbVendorId)
        return code(node, 2) != kGateway || value(node, 21) != 0xFFFFFFFFu;
    return std::strstr(text.read(node, 7), "Varnholt") != nullptr;
}

void leanFill(iDeviceNode &node, const WCHAR *itemName, IkxSysPropertyBag &bag, LeanText &text) {
    static const WCHAR kEmpty[1] = {0};
    text.read(node, 6);
    const WCHAR *product = text.isUnknown() ? kEmpty : text.keptWidenedByUnit();
    // This pointer looks into the shared text buffer, so the searches in it must come before
    // serialOf, which may read attribute 5 over it. The product text survives this read because it
    // was widened into the kept buffer.
    const char *vendor = text.read(node, 7);
    const bool vendorKnown = !text.isUnknown();
    bag.SetString(kTagVendorName, vendorKnown ? text.widenedByUnit() : kEmpty);
    bag.SetString(kTagProductName, product);

    const uint32_t bus = code(node, 1);
    // An unknown vendor text, or a bus other than PCI and USB, is never foreign, so TRUE is
    // written for it.
    const bool foreign = (bus == kPci || bus == kUsb) && vendorKnown && std::strstr(vendor, "Varnholt") == nullptr &&
                         std::strstr(vendor, "ZU") == nullptr;
    bag.SetBool(kTagMakerProduct, foreign ? FALSE : TRUE);
    bag.SetLong(kTagFixed101C, 1);
    bag.SetString(kTagItemName, itemName);

    const Serial serial = serialOf(node, bus, text);
    WCHAR serialUnits[17];
    // The copy includes the null at text[length], so an empty serial is written as an empty string
    // and not left out.
    for (size_t i = 0; i <= serial.length; ++i)
        serialUnits[i] = WCHAR(uint8_t(serial.text[i]));
    bag.SetString(kTagSerialNumber, serialUnits);

    if (void *block = node.dataBlock(kNodeGuidBlock, nullptr)) {
        GUID guid;
        // The GUID is copied out first because the block is freed before the bag is written.
        std::memcpy(&guid, static_cast<const unsigned char *>(block) + kNodeGuidOffset, sizeof guid);
        _memDelete(block);
        bag.SetGUID(kTagNodeGuid, guid);
    }
    text.read(node, 1);
    if (!text.isUnknown())
        bag.SetString(kTagNodeName, text.widenedByCodePage());

    bag.SetLong(kTagFixed102A, LONG(0x80000064u));
    bag.SetLong(kTagFixed1024, 1);
    bag.SetBool(kTagFixed1001, TRUE);
    if (bus == kSim || code(node, 2) == kSim)
        bag.SetBool(kTagSimulated, TRUE);

    uint32_t vendorId = firstNonZero(node, 20, 23, 1);
    // With no id on the node, only these three buses supply a default; elsewhere the id stays 0
    // and the tag is left out.
    if (vendorId == 0)
        vendorId = bus == kPci ? kMakerPciVendorId : bus == kUsb ? kMakerUsbVendorId : bus == kVxi ? kMakerVxiManufacturerId : 0;
    if (vendorId != 0)
        bag.SetULong(kTagVendorId, vendorId);
    if (const uint32_t productId = firstNonZero(node, 19, 24, 2))
        bag.SetULong(kTagProductId, productId);

    const BusRow *row = std::find_if(std::begin(kBusRows), std::end(kBusRows), [bus](const BusRow &r) { return r.kind == bus; });
    if (row == std::end(kBusRows))
        return;
    bag.SetULong(kTagBusClass, row->busClass);
    if (bus == kPci) {
        bag.SetULong(kTagPciLocationA, value(node, 4));
        bag.SetULong(kTagPciLocationB, value(node, 6));
        bag.SetULong(kTagPciLocationC, value(node, 7));
    } else if (bus == kUsb) {
        bag.SetULong(kTagUsbLocation, value(node, 21));
    }
    if (row->chassisPair) {
        bag.SetLong(kTagLocationNumber, LONG(value(node, 10)));
        bag.SetString(kTagLocationText, kEmpty);
    }
}

LeanItemName::LeanItemName(uint32_t identifier) {
    static const char kDigits[] = "0123456789abcdef";
    for (int i = 0; i < 8; ++i)
        units[i] = WCHAR(kDigits[(identifier >> (28 - 4 * i)) & 0xFu]);
    units[8] = 0;
}

// Upper-case digits are refused, and a short name stops at its null before anything beyond it is
// read. "00000060" gives 0x60; a ninth character makes the result 0. "00000000" gives 0 as well,
// so callers cannot tell it from a refused name.
uint32_t leanIdentifierOf(const WCHAR *itemName) {
    uint32_t identifier = 0;
    for (int i = 0; i < 8; ++i) {
        const WCHAR unit = itemName[i];
        const int digit = unit >= '0' && unit <= '9' ? unit - '0' : unit >= 'a' && unit <= 'f' ? unit - 'a' + 10 : -1;
        if (digit < 0)
            return 0;
        identifier = identifier << 4 | uint32_t(digit);
    }
    return itemName[8] == 0 ? identifier : 0;
}

} // namespace bench
