// The readable form: one block per device, one row per property (name, type, value).
#pragma once

#include "host/ExpertIdentity.h"
#include "report/DeviceRecord.h"

#include <ostream>

namespace kxsys {

void printIdentity(std::ostream &out, const ExpertIdentity &identity);

// The aligned property rows, each indented by two blanks.
void printProperties(std::ostream &out, const DeviceRecord &device);

// "Device 00001a2b" and then its property rows.
void printDevice(std::ostream &out, const DeviceRecord &device);

void printDevices(std::ostream &out, const std::vector<DeviceRecord> &devices);

} // namespace kxsys
