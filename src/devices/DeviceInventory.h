// The device nodes the expert reports, oldest insertion first, with look-up by identifier in
// constant time, so that look-up and listing stay linear in the number of devices. Nodes
// belong to the runtime: the inventory neither adds nor drops references on them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "brindle/CzuCS.h"
#include "brindle/CzuLock.h"
#include "com/EnumContainers.h"
#include "com/RuntimeAllocator.h"
#include <winapi.h>

class iDeviceNode;

namespace zu::devices {

using IdentifierList = std::vector<uint32_t, zu::com::RuntimeAllocator<uint32_t>>;

class DeviceInventory {
public:
    DeviceInventory() = default; // throws std::bad_alloc when the lock cannot be made
    DeviceInventory(const DeviceInventory &) = delete;
    DeviceInventory &operator=(const DeviceInventory &) = delete;
    ~DeviceInventory() { clear(); }

    // Takes the lock that guards everything below except listItemNames and listIdentifiers (which
    // take it themselves), and holds it until the guard goes. Re-entrant; see brindle/LockOrder.h.
    [[nodiscard]] Brindle::CzuLock lock() { return Brindle::CzuLock(lock_); }

    // Caller holds the lock. Appends even a node already listed; the node is not null. Throws std::bad_alloc, and then
    // the node is not listed.
    void append(iDeviceNode *node, uint32_t identifier);
    // Caller holds the lock. Drops every entry of this node object; returns the identifier it was
    // listed under (the oldest entry's), or nothing when it was not listed. `identifier` is the one
    // the node reads now: its entries are looked for under it in the index, and only when none is
    // there among all entries, so that removing many devices stays linear in their number. Nodes
    // are matched by identity; others sharing the identifier stay listed.
    std::optional<uint32_t> removeAll(iDeviceNode *node, uint32_t identifier);
    // Caller holds the lock. Drops every entry and gives back all memory; allocates nothing.
    void clear() noexcept;
    // Caller holds the lock. The oldest listed node with the identifier the name reads as.
    iDeviceNode *findDevice(const char *itemName) const;
    // Caller holds the lock. The oldest listed node with this identifier.
    iDeviceNode *findDevice(uint32_t identifier) const;
    // Caller holds the lock. Starts fetching the index slot where a look-up of this identifier
    // begins, for a caller that looks it up after other work: in a large inventory that slot is
    // otherwise a cache miss per look-up. Changes nothing.
    void prepareLookUp(uint32_t identifier) const noexcept;
    // Caller holds the lock. Looks this identifier up and starts fetching the first bytes of the
    // node it finds, where the runtime's attribute reads begin, for a caller that reads the node
    // after other work: in a large inventory the nodes are otherwise cache misses, several each.
    // Changes nothing, and touches nothing of the node but the cache.
    void prepareRead(uint32_t identifier) const noexcept;

    // Appends the item name of every listed node, oldest first, to `names`: S_OK, or E_OUTOFMEMORY
    // with the names appended so far left in place.
    HRESULT listItemNames(zu::com::ItemNameList &names);
    // The same listing as identifiers, for a caller that only looks each one up again: S_OK, or
    // E_OUTOFMEMORY with `identifiers` left as it was.
    HRESULT listIdentifiers(IdentifierList &identifiers);

private:
    // Listed nodes live in one runtime block, oldest first: nodes_[0, used_) and then identifiers_
    // [0, used_) beside them. A removed entry keeps its place with a null node until the array is
    // compacted, so that positions stay in insertion order. The index by identifier is open
    // addressing with linear probing; each slot holds a position or kEmptySlot. Removal finds a
    // node's entries through the index by the identifier it reads, which is the one it was listed
    // under while the runtime keeps a node's identifier; an index by node would cost another 10
    // bytes per device. A node found under none of its identifier's entries (one whose identifier
    // changed, or one never listed) is looked for by a scan of the whole list. The one case this
    // misses: a node announced as inserted twice with its identifier changed in between keeps its
    // older entry when it is removed while reading the newer identifier.
    static constexpr uint32_t kEmptySlot = UINT32_MAX;

    size_t slotOf(uint32_t identifier) const noexcept;
    void makeRoomForOneMore();
    void adopt(void *entries, uint32_t capacity) noexcept;
    void adoptIndex(uint32_t *index, unsigned indexBits) noexcept;
    void indexPosition(uint32_t position) noexcept;
    void unindexPosition(uint32_t position) noexcept;
    void rebuildIndex() noexcept;
    void compact() noexcept;
    bool removeListedUnder(iDeviceNode *node, uint32_t identifier) noexcept;
    std::optional<uint32_t> removeByScan(iDeviceNode *node) noexcept;
    void removeAt(uint32_t position) noexcept;
    void releaseStorage() noexcept;

    Brindle::CzuCS lock_;
    void *entries_ = nullptr; // the one block that nodes_ and identifiers_ point into
    iDeviceNode **nodes_ = nullptr;
    uint32_t *identifiers_ = nullptr;
    uint32_t capacity_ = 0;
    uint32_t used_ = 0;  // positions taken, removed ones included
    uint32_t count_ = 0; // entries listed
    uint32_t *index_ = nullptr;
    unsigned indexBits_ = 0; // 2^indexBits_ slots once there are any
};

} // namespace zu::devices
