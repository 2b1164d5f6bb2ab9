// The device nodes the expert reports, oldest insertion first, with an index by identifier so
// that look-up and listing stay linear in the number of devices. Nodes belong to the runtime:
// the inventory neither adds nor drops references on them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "brindle/CzuCS.h"
#include "com/BlockPool.h"
#include "com/EnumContainers.h"
#include "com/PoolAllocator.h"
#include "com/RuntimeAllocator.h"
#include "tsq/StringBase.h"
#include <winapi.h>

class iDeviceNode;

namespace zu::devices {

using IdentifierList = std::vector<uint32_t, zu::com::RuntimeAllocator<uint32_t>>;

class DeviceInventory {
public:
    DeviceInventory() = default; // throws std::bad_alloc when the lock cannot be made
    DeviceInventory(const DeviceInventory &) = delete;
    DeviceInventory &operator=(const DeviceInventory &) = delete;

    // Guards everything below except listItemNames, which takes it itself. Take it with
    // Brindle::CzuLock; it is re-entrant.
    Brindle::CzuCS &lock() { return lock_; }

    // Caller holds the lock. Appends even a node already listed. Throws std::bad_alloc, and then
    // the node is not listed.
    void append(iDeviceNode *node, uint32_t identifier);
    // Caller holds the lock. Drops every entry of this node object; returns the identifier it was
    // listed under, or nothing when it was not listed.
    std::optional<uint32_t> removeAll(iDeviceNode *node);
    // Caller holds the lock. Drops every entry; allocates nothing.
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
    // An entry lives in the identifier index and is chained into insertion order from there, so
    // that it takes one node; the node index takes the other.
    struct Entry {
        iDeviceNode *node;
        uint32_t identifier;
        Entry *older;
        Entry *newer;
    };
    // Each index takes its nodes from a pool of its own: an insertion then makes no runtime
    // block of its own, and notifications arrive in bursts of thousands when the tree is scanned.
    template <class Key, class Value>
    using Index = std::multimap<Key, Value, std::less<Key>, zu::com::PoolAllocator<std::pair<const Key, Value>>>;
    // Equal keys keep their insertion order, so the first of a range is the oldest entry.
    using ByIdentifier = Index<uint32_t, Entry>;
    using Position = ByIdentifier::iterator;
    using ByNode = Index<iDeviceNode *, Position>;

    void link(Entry &entry) noexcept;
    void unlink(Entry &entry) noexcept;

    Brindle::CzuCS lock_;
    zu::com::BlockPool identifierIndexNodes_;
    zu::com::BlockPool nodeIndexNodes_;
    ByIdentifier byIdentifier_{std::less<uint32_t>(), ByIdentifier::allocator_type(identifierIndexNodes_)};
    ByNode byNode_{std::less<iDeviceNode *>(), ByNode::allocator_type(nodeIndexNodes_)};
    Entry *oldest_ = nullptr;
    Entry *newest_ = nullptr;
};

} // namespace zu::devices
