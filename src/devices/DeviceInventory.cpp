#include "devices/DeviceInventory.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "brindle/CzuLock.h"
#include "devices/ItemName.h"

namespace zu::devices {
namespace {

constexpr uint32_t kFirstCapacity = 16;
constexpr size_t kBytesPerEntry = sizeof(iDeviceNode *) + sizeof(uint32_t);

// How much of a node a report prefetches: a prefetch never faults, so bytes past the object cost
// only bandwidth, while a line of it not fetched ahead costs a miss.
constexpr size_t kCacheLine = 64;
constexpr size_t kNodeBytesAhead = 384;

size_t slotCount(unsigned bits) { return size_t(1) << bits; }

// Linear probing stays short while at most three slots in four are taken.
bool indexHolds(size_t entries, unsigned bits) { return entries * 4 <= slotCount(bits) * 3; }

} // namespace

// Multiplicative hashing, the top bits of the product: identifiers handed out in sequence spread
// over the table instead of filling one run of neighbouring slots, which every look-up would then
// walk to its end.
size_t DeviceInventory::slotOf(uint32_t identifier) const noexcept {
    if (indexBits_ == 0)
        return 0;
    const uint32_t mixed = identifier * UINT32_C(0x9E3779B9);
    return size_t(mixed >> (32 - indexBits_));
}

// Everything an append could need is allocated before anything changes, so that nothing is
// listed when it fails.
void DeviceInventory::append(iDeviceNode *node, uint32_t identifier) {
    makeRoomForOneMore();
    nodes_[used_] = node;
    identifiers_[used_] = identifier;
    indexPosition(used_);
    ++used_;
    ++count_;
}

void DeviceInventory::makeRoomForOneMore() {
    if (used_ == capacity_ && used_ != count_ && (used_ - count_) * size_t(4) >= capacity_)
        compact(); // a quarter of the array is removed entries: room without allocating
    void *entries = nullptr;
    uint32_t capacity = capacity_;
    if (used_ == capacity_) {
        if (capacity_ > UINT32_MAX / 2 || size_t(capacity_) * 2 > size_t(-1) / kBytesPerEntry)
            throw std::bad_alloc();
        capacity = capacity_ != 0 ? capacity_ * 2 : kFirstCapacity;
        entries = zu::com::runtimeAllocate(capacity * kBytesPerEntry);
    }
    uint32_t *index = nullptr;
    unsigned indexBits = indexBits_;
    if (index_ == nullptr || !indexHolds(size_t(count_) + 1, indexBits_)) {
        indexBits = index_ != nullptr ? indexBits_ + 1 : 5;
        while (!indexHolds(size_t(count_) + 1, indexBits))
            ++indexBits;
        try {
            index = static_cast<uint32_t *>(zu::com::runtimeAllocate(slotCount(indexBits) * sizeof(uint32_t)));
        } catch (...) {
            zu::com::runtimeFree(entries);
            throw;
        }
    }
    if (entries != nullptr)
        adopt(entries, capacity);
    if (index != nullptr)
        adoptIndex(index, indexBits);
}

// Positions stay as they were, so the index stays valid.
void DeviceInventory::adopt(void *entries, uint32_t capacity) noexcept {
    auto **nodes = static_cast<iDeviceNode **>(entries);
    auto *identifiers = reinterpret_cast<uint32_t *>(nodes + capacity);
    if (used_ != 0) {
        std::memcpy(static_cast<void *>(nodes), nodes_, used_ * sizeof(iDeviceNode *));
        std::memcpy(identifiers, identifiers_, used_ * sizeof(uint32_t));
    }
    zu::com::runtimeFree(entries_);
    entries_ = entries;
    nodes_ = nodes;
    identifiers_ = identifiers;
    capacity_ = capacity;
}

void DeviceInventory::adoptIndex(uint32_t *index, unsigned indexBits) noexcept {
    zu::com::runtimeFree(index_);
    index_ = index;
    indexBits_ = indexBits;
    rebuildIndex();
}

void DeviceInventory::rebuildIndex() noexcept {
    std::fill(index_, index_ + slotCount(indexBits_), kEmptySlot);
    for (uint32_t position = 0; position < used_; ++position)
        if (nodes_[position] != nullptr)
            indexPosition(position);
}

void DeviceInventory::indexPosition(uint32_t position) noexcept {
    const size_t mask = slotCount(indexBits_) - 1;
    size_t slot = slotOf(identifiers_[position]);
    while (index_[slot] != kEmptySlot)
        slot = (slot + 1) & mask;
    index_[slot] = position;
}

// Backward-shift deletion: every later slot of the probe run that may move into the hole does,
// so that no probe ever stops early at it.
void DeviceInventory::unindexPosition(uint32_t position) noexcept {
    const size_t mask = slotCount(indexBits_) - 1;
    size_t hole = slotOf(identifiers_[position]);
    while (index_[hole] != position)
        hole = (hole + 1) & mask;
    for (size_t slot = (hole + 1) & mask; index_[slot] != kEmptySlot; slot = (slot + 1) & mask) {
        const size_t home = slotOf(identifiers_[index_[slot]]);
        if (((slot - home) & mask) >= ((slot - hole) & mask)) {
            index_[hole] = index_[slot];
            hole = slot;
        }
    }
    index_[hole] = kEmptySlot;
}

// Closes the gaps of removed entries, keeping the insertion order.
void DeviceInventory::compact() noexcept {
    uint32_t kept = 0;
    for (uint32_t position = 0; position < used_; ++position) {
        if (nodes_[position] == nullptr)
            continue;
        nodes_[kept] = nodes_[position];
        identifiers_[kept] = identifiers_[position];
        ++kept;
    }
    used_ = kept;
    rebuildIndex();
}

std::optional<uint32_t> DeviceInventory::removeAll(iDeviceNode *node, uint32_t identifier) {
    if (count_ == 0 || node == nullptr)
        return std::nullopt;
    std::optional<uint32_t> oldestIdentifier;
    if (removeListedUnder(node, identifier))
        oldestIdentifier = identifier;
    else
        oldestIdentifier = removeByScan(node);
    if (count_ == 0)
        releaseStorage();
    else if (used_ - count_ > count_)
        compact(); // more removed entries than listed ones: the scans stay proportional to the list
    return oldestIdentifier;
}

// Every entry of this node under this identifier, one probe of its run each: after a removal the
// run has shifted, so the next probe starts over. A node is listed more than once only when the
// runtime announced it so.
bool DeviceInventory::removeListedUnder(iDeviceNode *node, uint32_t identifier) noexcept {
    const size_t mask = slotCount(indexBits_) - 1;
    bool removed = false;
    for (;;) {
        size_t slot = slotOf(identifier);
        while (index_[slot] != kEmptySlot &&
               (identifiers_[index_[slot]] != identifier || nodes_[index_[slot]] != node))
            slot = (slot + 1) & mask;
        if (index_[slot] == kEmptySlot)
            return removed;
        removeAt(index_[slot]);
        removed = true;
    }
}

std::optional<uint32_t> DeviceInventory::removeByScan(iDeviceNode *node) noexcept {
    std::optional<uint32_t> oldestIdentifier;
    for (uint32_t position = 0; position < used_; ++position) {
        if (nodes_[position] != node)
            continue;
        if (!oldestIdentifier)
            oldestIdentifier = identifiers_[position];
        removeAt(position);
    }
    return oldestIdentifier;
}

void DeviceInventory::removeAt(uint32_t position) noexcept {
    unindexPosition(position);
    nodes_[position] = nullptr;
    --count_;
}

void DeviceInventory::clear() noexcept { releaseStorage(); }

void DeviceInventory::releaseStorage() noexcept {
    zu::com::runtimeFree(entries_);
    zu::com::runtimeFree(index_);
    entries_ = nullptr;
    nodes_ = nullptr;
    identifiers_ = nullptr;
    index_ = nullptr;
    capacity_ = used_ = count_ = 0;
    indexBits_ = 0;
}

iDeviceNode *DeviceInventory::findDevice(const char *itemName) const {
    const std::optional<uint32_t> identifier = parseItemName(itemName);
    return identifier ? findDevice(*identifier) : nullptr;
}

// Entries of one identifier may sit in the probe run in any order: the oldest is the lowest
// position among them.
iDeviceNode *DeviceInventory::findDevice(uint32_t identifier) const {
    if (count_ == 0)
        return nullptr;
    const size_t mask = slotCount(indexBits_) - 1;
    uint32_t oldest = kEmptySlot;
    for (size_t slot = slotOf(identifier); index_[slot] != kEmptySlot; slot = (slot + 1) & mask)
        if (identifiers_[index_[slot]] == identifier)
            oldest = std::min(oldest, index_[slot]);
    return oldest != kEmptySlot ? nodes_[oldest] : nullptr;
}

// The 32-bit build's baseline processor has no prefetch instruction, but every processor its
// platform runs on has SSE's; without the attribute the call compiles to nothing.
#if defined(__i386__) && !defined(__SSE__)
__attribute__((target("sse")))
#endif
void DeviceInventory::prepareLookUp(uint32_t identifier) const noexcept {
    if (index_ != nullptr)
        __builtin_prefetch(index_ + slotOf(identifier));
}

#if defined(__i386__) && !defined(__SSE__)
__attribute__((target("sse")))
#endif
void DeviceInventory::prepareRead(uint32_t identifier) const noexcept {
    const char *node = reinterpret_cast<const char *>(findDevice(identifier));
    if (node == nullptr)
        return;
    for (size_t offset = 0; offset < kNodeBytesAhead; offset += kCacheLine)
        __builtin_prefetch(node + offset);
}

HRESULT DeviceInventory::listItemNames(zu::com::ItemNameList &names) {
    Brindle::CzuLock guard(lock_);
    try {
        for (uint32_t position = 0; position < used_; ++position)
            if (nodes_[position] != nullptr)
                names.push_back(makeItemName(identifiers_[position]));
    } catch (const std::bad_alloc &) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT DeviceInventory::listIdentifiers(IdentifierList &identifiers) {
    Brindle::CzuLock guard(lock_);
    try {
        identifiers.reserve(identifiers.size() + count_);
    } catch (const std::bad_alloc &) {
        return E_OUTOFMEMORY;
    }
    for (uint32_t position = 0; position < used_; ++position)
        if (nodes_[position] != nullptr)
            identifiers.push_back(identifiers_[position]);
    return S_OK;
}

} // namespace zu::devices
