// The devices an expert session reports, read into records: every device (ReportAllItems), one
// by name (GetItemProperties).
#pragma once

#include "host/ExpertSession.h"
#include "report/DeviceRecord.h"
#include "text/Utf8.h"

#include <string>
#include <vector>

namespace kxsys {

std::vector<DeviceRecord> reportAll(const ExpertSession &session);

// Throws OperationFailed with the module's status (0x80040375 for an unknown name). The record's
// item is the device's own item name, however the name was written.
DeviceRecord deviceNamed(const ExpertSession &session, const std::string &itemName);

// Reads one device through GetItemProperties; the status, failure or not, goes to *status.
DeviceRecord readDevice(IkxSysExpert *expert, const WideString &itemName, HRESULT *status);

} // namespace kxsys
