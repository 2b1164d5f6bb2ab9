// The maker's own numbers in the PCI, USB and VXI registries, the PCI product numbers of the
// maker's boards that are never reported, and the maker's name as device vendor texts give it. Every user reads them from here; change them only here.
#pragma once

#include <cstdint>

namespace zu::devices {

constexpr uint32_t kMakerPciVendorId = 0x1D7A;
constexpr uint32_t kMakerUsbVendorId = 0x2E4C;
constexpr uint32_t kMakerVxiManufacturerId = 0x0F3B;

// Two single product numbers and a run of three consecutive ones.
constexpr uint32_t kHiddenPciProductIds[] = {0x7011, 0x7254, 0x7300, 0x7301, 0x7302};

// A vendor text that contains it names the maker (case-sensitive).
constexpr const char kMakerVendorText[] = "Varnholt";

} // namespace zu::devices
