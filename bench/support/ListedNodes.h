// The devices an expert lists, in its order, as the floors take them: identifier and node.
#pragma once

#include <vector>

#include "com/CZUComPtr.h"
#include "floor/LeanReport.h"
#include "floor/LeanTranslation.h"
#include "kxsys/kxSysInterfaces.h"
#include "support/NodeDirectory.h"
#include "support/Require.h"

namespace bench {

// The nodes are borrowed from the directory, not owned. An expert that cannot enumerate its names
// gives an empty list.
inline std::vector<ListedNode> listedNodes(IkxSysExpert &expert, const NodeDirectory &directory) {
    zu::com::CZUComPtr<IkxSysEnumStringList> names;
    std::vector<ListedNode> listed;
    if (expert.EnumItemNames(names.put()) != S_OK)
        return listed;
    BSTR name = nullptr;
    ULONG fetched = 0;
    while (names->Next(1, &name, &fetched) == S_OK && fetched == 1) {
        // The identifier has to be taken from the name before the string is freed on the next
        // line.
        const uint32_t identifier = leanIdentifierOf(name);
        SysFreeString(name);
        iDeviceNode *node = directory.find(identifier);
        // A missing node ends the run, so the floors are not handed a null node from here.
        require(node != nullptr, "a listed device is not in the tree");
        listed.push_back({identifier, node});
    }
    return listed;
}

// Keeps the order of the listing.
inline std::vector<iDeviceNode *> nodesOf(const std::vector<ListedNode> &listed) {
    std::vector<iDeviceNode *> nodes;
    for (const ListedNode &device : listed)
        nodes.push_back(device.node);
    return nodes;
}

} // namespace bench
