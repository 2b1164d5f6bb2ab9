// The host's bus class for each bus kind a device node can have.
#pragma once

#include <cstdint>

namespace zu::devices {

struct BusKindRow {
    uint32_t busKind;    // four-character code
    uint32_t busClass;   // the host's number
    bool hasChassisPair; // also reports the chassis number and an empty location text
};

// Null for a kind the host has no class for.
const BusKindRow *findBusKindRow(uint32_t busKind);

} // namespace zu::devices
