// The floors of ReportAllItems and GetItemProperties: the listed devices as the least a listing
// holds (identifier and node), and each bag made, filled by the lean translation and handed on.
#pragma once

#include <cstdint>
#include <vector>

#include <winapi.h>

#include "floor/LeanTranslation.h"
#include "kxsys/kxSysInterfaces.h"
#include "runtime/iDeviceNode.h"

namespace bench {

struct ListedNode {
    uint32_t identifier;
    iDeviceNode *node;
};

// Every listed device in order into a new bag each, handed to the collector and released; one
// text buffer serves the whole report.
void leanReport(const std::vector<ListedNode> &listed, IkxSysItemCollector &collector);


} // namespace bench
