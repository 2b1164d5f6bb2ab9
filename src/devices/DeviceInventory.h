// The device nodes the expert reports, oldest insertion first, with look-up by identifier and by
// node in constant time, so that look-up and listing stay linear in the number of devices. Nodes
// belong to the runtime: the inventory neither adds nor drops references on them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "brindle/CzuCS.h"
#include "brindle/CzuLock.h"
#include "com/BlockPool.h"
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

    // Caller holds the lock. Appends even a node already listed. Throws std::bad_alloc, and then
    // the node is not listed.
    void append(iDeviceNode *node, uint32_t identifier);
    // Caller holds the lock. Drops every entry of this node object; returns the identifier it was
    // listed under (the oldest entry's), or nothing when it was not listed.
    std::optional<uint32_t> removeAll(iDeviceNode *node);
    // Caller holds the lock. Drops every entry and gives back all memory; allocates nothing.
    void clear() noexcept;
    // Caller holds the lock. The oldest listed node with the identifier the name reads as.
    iDeviceNode *findDevice(const char *itemName) const;
    // Caller holds the lock. The oldest listed node with this identifier.
    iDeviceNode *findDevice(uint32_t identifier) const;

    // Appends the item name of every listed node, oldest first, to `names`: S_OK, or E_OUTOFMEMORY
    // with the names appended so far left in place.
    HRESULT listItemNames(zu::com::ItemNameList &names);
    // The same listing as identifiers, for a caller that only looks each one up again: S_OK, or
    // E_OUTOFMEMORY with `identifiers` left as it was.
    HRESULT listIdentifiers(IdentifierList &identifiers);

private:
    // One block per listed node: chained into insertion order, and into one bucket chain by
    // identifier and one by node. Bucket chains run newest first.
    struct Entry {
        iDeviceNode *node;
        Entry *older;
        Entry *newer;
        Entry *nextByIdentifier;
        Entry *nextByNode;
        uint32_t identifier;
    };
    // The heads of the two chains that hash to the same bucket.
    struct Bucket {
        Entry *byIdentifier;
        Entry *byNode;
    };

    Bucket &bucketOf(uint32_t identifier) const noexcept;
    Bucket &bucketOf(iDeviceNode *node) const noexcept;
    void makeRoomForOneMore();
    void rehash(Bucket *buckets, unsigned bucketBits) noexcept;
    void pushOntoBuckets(Entry &entry) noexcept;
    void linkAsNewest(Entry &entry) noexcept;
    void unchainByIdentifier(Entry &entry) noexcept;
    void unlink(Entry &entry) noexcept;
    void releaseBuckets() noexcept;

    Brindle::CzuCS lock_;
    // Entries come in slabs: an insertion then makes no runtime block of its own, and
    // notifications arrive in bursts of thousands when the tree is scanned.
    zu::com::BlockPool entryBlocks_;
    Bucket *buckets_ = nullptr;
    unsigned bucketBits_ = 0; // 2^bucketBits_ buckets once there are any
    size_t count_ = 0;
    Entry *oldest_ = nullptr;
    Entry *newest_ = nullptr;
};

} // namespace zu::devices
