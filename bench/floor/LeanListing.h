// The floor's inventory: what any listing must hold for each device, its identifier and node in
// one growing array, with an open-addressing index by identifier beside it: no heap block per
// device, behind the platform's lightest lock. It takes no removals, since no timed work removes a
// device.
#pragma once

#include <cstdint>
#include <vector>

#include <winapi.h>

#include "floor/LeanReport.h"

namespace bench {

class LeanListing {
public:
    LeanListing() { InitializeCriticalSection(&lock_); }
    LeanListing(const LeanListing &) = delete;
    LeanListing &operator=(const LeanListing &) = delete;
    ~LeanListing() { DeleteCriticalSection(&lock_); }

    // Callers hold one around every call but entries() after the listing is complete.
    class Guard {
    public:
        explicit Guard(LeanListing &listing) : lock_(listing.lock_) { EnterCriticalSection(&lock_); }
        Guard(const Guard &) = delete;
        Guard &operator=(const Guard &) = delete;
        ~Guard() { LeaveCriticalSection(&lock_); }

    private:
        CRITICAL_SECTION &lock_;
    };

    void add(uint32_t identifier, iDeviceNode *node) {
        if ((entries_.size() + 1) * 2 > slots_.size())
            rehash(slots_.empty() ? 64 : slots_.size() * 2);
        entries_.push_back({identifier, node});
        place(uint32_t(entries_.size()));
    }

    iDeviceNode *find(uint32_t identifier) const {
        if (slots_.empty())
            return nullptr;
        for (size_t slot = home(identifier);; slot = (slot + 1) & (slots_.size() - 1)) {
            const uint32_t position = slots_[slot];
            if (position == 0)
                return nullptr;
            if (entries_[position - 1].identifier == identifier)
                return entries_[position - 1].node;
        }
    }

    const std::vector<ListedNode> &entries() const { return entries_; }
    size_t size() const { return entries_.size(); }

private:
    size_t home(uint32_t identifier) const { return (identifier * 2654435761u) & (slots_.size() - 1); }
    // Slots hold an entry's position plus one; 0 is free.
    void place(uint32_t position) {
        size_t slot = home(entries_[position - 1].identifier);
        while (slots_[slot] != 0)
            slot = (slot + 1) & (slots_.size() - 1);
        slots_[slot] = position;
    }
    void rehash(size_t count) {
        slots_.assign(count, 0);
        for (uint32_t position = 1; position <= entries_.size(); ++position)
            place(position);
    }

    CRITICAL_SECTION lock_;
    std::vector<ListedNode> entries_;
    std::vector<uint32_t> slots_;
};

} // namespace bench
