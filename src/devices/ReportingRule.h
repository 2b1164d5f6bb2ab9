// Which device nodes of the runtime's tree the expert lists and reports.
#pragma once

class iDeviceNode;

namespace zu::devices {

class NodeText;

// The first rule that applies decides; each rule reads its attributes afresh. The vendor text,
// where a rule needs it, is read into `vendorText`, so that a caller deciding on many nodes reuses
// one buffer. May throw std::bad_alloc (reading the vendor text).
bool isReportable(iDeviceNode &node, NodeText &vendorText);
// The same with a text buffer of its own.
bool isReportable(iDeviceNode &node);

} // namespace zu::devices
