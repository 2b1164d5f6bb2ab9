/*
 * Translates a device node's bus kind into the host's class number by scanning a constant table
 * from the top. The returned row has static storage, so a caller may keep the pointer and must not
 * free it.
 */
#include "devices/BusKindTable.h"

#include "runtime/iDeviceNode.h"

namespace zu::devices {
namespace {

constexpr uint32_t kSerialClass = 5;
constexpr uint32_t kGeneralClass = 0;
constexpr uint32_t kPciClass = 1;
constexpr uint32_t kUsbClass = 2;
constexpr uint32_t kGpibClass = 3;
constexpr uint32_t kVxiClass = 4;
constexpr uint32_t kModularChassisClass = 9;
constexpr uint32_t kPersClass = 10;

// Three-character kinds carry a leading space to fill four characters. Several kinds may share a
// class: " 232" and " 485" both give 5.
constexpr BusKindRow kRows[] = {
    {fourCC(" 232"), kSerialClass, false}, {fourCC(" 422"), kSerialClass, false},
    {fourCC(" 423"), kSerialClass, false}, {fourCC(" 485"), kSerialClass, false},
    {fourCC(" isa"), kGeneralClass, false},  {fourCC("iisa"), kGeneralClass, false},
    {fourCC(" 802"), kGeneralClass, false},  {fourCC("1284"), kGeneralClass, false},
    {fourCC("1394"), kGeneralClass, false},  {fourCC("card"), kGeneralClass, false},
    {fourCC("pccd"), kGeneralClass, false},  {fourCC(" sim"), kGeneralClass, false},
    {fourCC(" pci"), kPciClass, true},     {fourCC(" usb"), kUsbClass, false},
    {fourCC("4881"), kGpibClass, false},   {fourCC("4882"), kGpibClass, false},
    {fourCC(" vxi"), kVxiClass, true},     {fourCC("vbtk"), kModularChassisClass, true},
    {fourCC("pers"), kPersClass, true},
};

} // namespace

const BusKindRow *findBusKindRow(uint32_t busKind) {
    for (const BusKindRow &row : kRows)
        if (row.busKind == busKind)
            return &row;
    // Null, not class 0, marks an unknown kind, because 0 is the valid kGeneralClass.
    return nullptr;
}

} // namespace zu::devices
