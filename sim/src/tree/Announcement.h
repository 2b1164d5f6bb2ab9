// One insertion or removal on its way from the tree to the observers.
#pragma once

#include "tree/SimDeviceNode.h"

#include <cstdint>
#include <memory>

namespace vornsim {

enum class AnnouncementKind { inserted, removed };

struct Announcement {
    uint64_t sequence;  // order of the change in the tree
    AnnouncementKind kind;
    SimDeviceNode *node;
    std::unique_ptr<SimDeviceNode> retired; // a removed node, freed once its removal is delivered
};

} // namespace vornsim
