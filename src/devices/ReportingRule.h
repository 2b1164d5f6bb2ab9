// Which device nodes of the runtime's tree the expert lists and reports.
#pragma once

class iDeviceNode;

namespace zu::devices {

// The first rule that applies decides; each rule reads its attributes afresh. May throw
// std::bad_alloc (reading the vendor text).
bool isReportable(iDeviceNode &node);

} // namespace zu::devices
