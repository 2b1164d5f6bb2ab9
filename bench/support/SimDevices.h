// Device files for the simulated runtime: reportable maker devices of mixed kinds, the same
// device for the same index in every file, so that a larger set is a superset of a smaller one.
#pragma once

#include <cstdint>
#include <string>

namespace bench {

// The identifier (attribute value 0) of the device at `index`.
uint32_t deviceIdentifier(uint32_t index);

// One entry of a device file.
std::string makerDevice(uint32_t index);

// A whole device file holding the devices 0 to count - 1.
std::string deviceFile(uint32_t count);

// Makes the simulated tree hold exactly the devices 0 to count - 1 and waits until every
// announcement is delivered. Aborts the run when the runtime refuses the file.
void loadDevices(uint32_t count);

} // namespace bench
