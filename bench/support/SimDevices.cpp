/*
 * Turns a plain index into JSON text for one simulated device, joins such entries into a file and
 * hands that to the runtime. The index alone picks the kind of device and its varying values, with
 * no random source or counter, so entries can be built in any order. Loading keeps the finished
 * texts and the last loaded count in static variables without a lock, so calls must not overlap.
 */
#include "support/SimDevices.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>

#include "devices/MakerIds.h"
#include "vornSim.h"

namespace bench {
namespace {

constexpr uint32_t kFirstIdentifier = 0x00100000u;

std::string number(uint32_t value) { return std::to_string(value); }

// Numbers are written in decimal because JSON has no hexadecimal form. Index 12 gives value 0 as
// 1048588 (0x0010000C), value 19 as 29708 (0x740C) and the name Dev12; the parenthesis after Dev
// only closes the raw string.
std::string pciBoard(uint32_t id, uint32_t index) {
    return R"({"codes": {"1": " pci"}, "values": {"0": )" + number(id) + R"(, "20": )" +
           number(zu::devices::kMakerPciVendorId) + R"(, "19": )" + number(0x7400 + index % 64) +
           R"(, "3": )" + number(0x00A00000 + index) + R"(, "4": )" + number(index % 256) + R"(, "6": )" +
           number(index % 32) + R"(, "7": )" + number(index % 8) + R"(, "10": 1},
        "texts": {"6": "PCI multifunction board", "7": "Varnholt", "1": "Dev)" + number(index) + R"("},
        "guid": "{01234567-89AB-CDEF-0123-456789ABCDEF}"})";
}

std::string usbDevice(uint32_t id, uint32_t index) {
    return R"({"codes": {"1": " usb"}, "values": {"0": )" + number(id) + R"(, "1": )" +
           number(zu::devices::kMakerUsbVendorId) + R"(, "2": )" + number(0x3100 + index % 16) +
           R"(, "12": 1, "3": )" + number(0x00B00000 + index) + R"(, "21": )" + number(index % 127) + R"(},
        "texts": {"6": "USB data acquisition module", "7": "Varnholt ZU", "1": "Dev)" + number(index) + R"("}})";
}

// Value 2 stays at 12544 (0x3100), while makerDevice's usbDevice entries get 0x3101 or 0x3109, so
// the two kinds never share it. The index goes into text 5, where adding 1000000 keeps it seven
// digits wide below index 9000000: index 5 gives USB:01C410000059ABCDEF.
std::string usbGateway(uint32_t id, uint32_t index) {
    return R"({"codes": {"1": " usb", "2": "gwup"}, "values": {"0": )" + number(id) + R"(, "1": )" +
           number(zu::devices::kMakerUsbVendorId) + R"(, "2": 12544, "21": )" + number(index % 127) + R"(},
        "texts": {"5": "USB:01C4)" + number(1000000 + index) + R"(9ABCDEF", "6": "USB gateway",
                  "7": "Varnholt", "1": "Gateway)" + number(index) + R"("}})";
}

std::string vxiModule(uint32_t id, uint32_t index) {
    return R"({"codes": {"1": " vxi"}, "values": {"0": )" + number(id) + R"(, "1": )" +
           number(zu::devices::kMakerVxiManufacturerId) + R"(, "2": )" + number(0x0100 + index % 8) +
           R"(, "3": )" + number(0x00C00000 + index) + R"(, "10": )" + number(index % 4) + R"(},
        "texts": {"6": "VXI digitizer", "7": "Varnholt"}})";
}

// The kind is pasted in unescaped, so it must hold no quote or backslash.
std::string chassisModule(uint32_t id, uint32_t index, const char *kind) {
    return R"({"codes": {"1": ")" + std::string(kind) + R"("}, "values": {"0": )" + number(id) + R"(, "19": )" +
           number(0x0200 + index % 8) + R"(, "10": )" + number(index % 4) + R"(},
        "texts": {"6": "Modular instrument", "7": "Varnholt", "1": "Slot)" + number(index) + R"("}})";
}

std::string serialPort(uint32_t id, uint32_t index) {
    return R"({"codes": {"1": " 232"}, "values": {"0": )" + number(id) + R"(, "2": 17, "3": )" +
           number(0x00D00000 + index) + R"(},
        "texts": {"6": "Serial interface", "7": "Varnholt"}})";
}

std::string simulatedDevice(uint32_t id, uint32_t index) {
    return R"({"codes": {"1": " sim"}, "values": {"0": )" + number(id) + R"(, "24": )" + number(1 + index % 8) +
           R"(}, "texts": {"6": "Simulated device", "7": "Varnholt", "1": "Sim)" + number(index) + R"("}})";
}

} // namespace

uint32_t deviceIdentifier(uint32_t index) { return kFirstIdentifier + index; }

std::string makerDevice(uint32_t index) {
    const uint32_t id = deviceIdentifier(index);
    switch (index % 8) {
    case 0: case 4: return pciBoard(id, index);
    case 1: return usbDevice(id, index);
    case 2: return vxiModule(id, index);
    case 3: return chassisModule(id, index, "vbtk");
    case 5: return usbGateway(id, index);
    // Splitting this case by 16 makes the whole mix repeat every 16 indexes: 6 and 22 are serial
    // ports, 14 and 30 chassis modules.
    case 6: return index % 16 == 6 ? serialPort(id, index) : chassisModule(id, index, "pers");
    default: return simulatedDevice(id, index);
    }
}

std::string deviceFile(uint32_t count) {
    std::string file = R"({"devices": [)";
    for (uint32_t index = 0; index < count; ++index) {
        // JSON allows no trailing comma, so the separator goes before each entry but the first; a
        // count of 0 gives a valid empty array.
        if (index != 0)
            file += ",\n";
        file += makerDevice(index);
    }
    file += "]}";
    return file;
}

// Nothing but this changes the simulated tree in a benchmark, so a tree that holds the devices
// asked for already is left as it is: loading the same file again would only parse it and
// announce nothing.
void loadDevices(uint32_t count) {
    static std::optional<uint32_t> loaded;
    // An empty optional equals no count, so the first call loads even when 0 devices are asked
    // for.
    if (loaded == count)
        return;
    // Worlds are switched back and forth; their files are made once.
    static std::map<uint32_t, std::string> files;
    auto file = files.find(count);
    if (file == files.end())
        file = files.emplace(count, deviceFile(count)).first;
    if (vornSimLoadDevices(file->second.c_str()) != 0) {
        std::fprintf(stderr, "bench: the simulated runtime refused a device file of %u devices\n", count);
        std::exit(2);
    }
    // The count is recorded only after the runtime has gone idle, so an early return above also
    // means the announcements are over.
    vornSimWaitIdle();
    loaded = count;
}

} // namespace bench
