// One observer registered with the simulated tree.
#pragma once

#include "vorn/Observer.h"
#include "tree/Announcement.h"

#include <atomic>
#include <cstdint>

namespace vornsim {

struct ObserverRegistration {
    AnnouncementKind kind;
    vorn::Observer *observer;
    uint64_t firstSequence; // changes before this one were in the tree it was shown on registration
    std::atomic<bool> active{true};

    ObserverRegistration(AnnouncementKind k, vorn::Observer *o, uint64_t first)
        : kind(k), observer(o), firstSequence(first) {}
};

} // namespace vornsim
