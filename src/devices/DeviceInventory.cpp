#include "devices/DeviceInventory.h"

#include <cstring>
#include <new>
#include <utility>

#include "brindle/CzuLock.h"
#include "devices/ItemName.h"

namespace zu::devices {
namespace {

constexpr unsigned kFirstBucketBits = 4;

size_t bucketCount(unsigned bits) { return size_t(1) << bits; }

} // namespace

// Identifiers are mostly handed out in sequence and looked up in the order they were listed, so
// neighbouring identifiers keep to neighbouring buckets; the higher bits are folded in so that
// identifiers that differ only there spread too.
DeviceInventory::Bucket &DeviceInventory::bucketOf(uint32_t identifier) const noexcept {
    const size_t folded = size_t(identifier ^ (identifier >> bucketBits_));
    return buckets_[folded & (bucketCount(bucketBits_) - 1)];
}

// Fibonacci hashing: node addresses a fixed step apart spread over all buckets, and the top bits
// taken are the well-mixed ones.
DeviceInventory::Bucket &DeviceInventory::bucketOf(iDeviceNode *node) const noexcept {
    const uint64_t address = reinterpret_cast<uintptr_t>(node);
    return buckets_[size_t((address * 0x9E3779B97F4A7C15ull) >> (64 - bucketBits_))];
}

// The entry is made before any index changes, so that nothing is listed when it fails.
void DeviceInventory::append(iDeviceNode *node, uint32_t identifier) {
    void *block = entryBlocks_.take(sizeof(Entry));
    try {
        makeRoomForOneMore();
    } catch (...) {
        entryBlocks_.give(block);
        throw;
    }
    Entry *entry = new (block) Entry{node, nullptr, nullptr, nullptr, nullptr, identifier};
    pushOntoBuckets(*entry);
    linkAsNewest(*entry);
    ++count_;
}

// At most one entry per bucket on average: the bucket array doubles when the entries would
// outnumber it.
void DeviceInventory::makeRoomForOneMore() {
    if (buckets_ != nullptr && count_ < bucketCount(bucketBits_))
        return;
    const unsigned bits = buckets_ != nullptr ? bucketBits_ + 1 : kFirstBucketBits;
    if (bits >= sizeof(size_t) * 8 - 4)
        throw std::bad_alloc();
    auto *buckets = static_cast<Bucket *>(zu::com::runtimeAllocate(bucketCount(bits) * sizeof(Bucket)));
    rehash(buckets, bits);
}

// Buckets the entries again oldest first, so that each chain runs newest first once more; the
// insertion order stays as it is.
void DeviceInventory::rehash(Bucket *buckets, unsigned bucketBits) noexcept {
    std::memset(static_cast<void *>(buckets), 0, bucketCount(bucketBits) * sizeof(Bucket));
    zu::com::runtimeFree(buckets_);
    buckets_ = buckets;
    bucketBits_ = bucketBits;
    for (Entry *entry = oldest_; entry != nullptr; entry = entry->newer)
        pushOntoBuckets(*entry);
}

void DeviceInventory::pushOntoBuckets(Entry &entry) noexcept {
    Bucket &byIdentifier = bucketOf(entry.identifier);
    entry.nextByIdentifier = byIdentifier.byIdentifier;
    byIdentifier.byIdentifier = &entry;
    Bucket &byNode = bucketOf(entry.node);
    entry.nextByNode = byNode.byNode;
    byNode.byNode = &entry;
}

void DeviceInventory::linkAsNewest(Entry &entry) noexcept {
    entry.older = newest_;
    entry.newer = nullptr;
    (newest_ != nullptr ? newest_->newer : oldest_) = &entry;
    newest_ = &entry;
}

void DeviceInventory::unchainByIdentifier(Entry &entry) noexcept {
    Entry **link = &bucketOf(entry.identifier).byIdentifier;
    while (*link != &entry)
        link = &(*link)->nextByIdentifier;
    *link = entry.nextByIdentifier;
}

void DeviceInventory::unlink(Entry &entry) noexcept {
    (entry.older != nullptr ? entry.older->newer : oldest_) = entry.newer;
    (entry.newer != nullptr ? entry.newer->older : newest_) = entry.older;
}

std::optional<uint32_t> DeviceInventory::removeAll(iDeviceNode *node) {
    if (count_ == 0)
        return std::nullopt;
    std::optional<uint32_t> oldestIdentifier;
    Entry **link = &bucketOf(node).byNode;
    while (*link != nullptr) {
        Entry *entry = *link;
        if (entry->node != node) {
            link = &entry->nextByNode;
            continue;
        }
        *link = entry->nextByNode;
        unchainByIdentifier(*entry);
        unlink(*entry);
        oldestIdentifier = entry->identifier; // the chain runs newest first
        entryBlocks_.give(entry);
        --count_;
    }
    if (count_ == 0)
        releaseBuckets();
    return oldestIdentifier;
}

void DeviceInventory::clear() noexcept {
    for (Entry *entry = oldest_; entry != nullptr;)
        entryBlocks_.give(std::exchange(entry, entry->newer));
    oldest_ = newest_ = nullptr;
    count_ = 0;
    releaseBuckets();
}

void DeviceInventory::releaseBuckets() noexcept {
    zu::com::runtimeFree(buckets_);
    buckets_ = nullptr;
    bucketBits_ = 0;
}

iDeviceNode *DeviceInventory::findDevice(const char *itemName) const {
    const std::optional<uint32_t> identifier = parseItemName(itemName);
    return identifier ? findDevice(*identifier) : nullptr;
}

iDeviceNode *DeviceInventory::findDevice(uint32_t identifier) const {
    if (count_ == 0)
        return nullptr;
    iDeviceNode *oldest = nullptr; // the chain runs newest first
    for (const Entry *entry = bucketOf(identifier).byIdentifier; entry != nullptr; entry = entry->nextByIdentifier)
        if (entry->identifier == identifier)
            oldest = entry->node;
    return oldest;
}

HRESULT DeviceInventory::listItemNames(zu::com::ItemNameList &names) {
    Brindle::CzuLock guard(lock_);
    try {
        for (const Entry *entry = oldest_; entry != nullptr; entry = entry->newer)
            names.push_back(makeItemName(entry->identifier));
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
    for (const Entry *entry = oldest_; entry != nullptr; entry = entry->newer)
        identifiers.push_back(entry->identifier);
    return S_OK;
}

} // namespace zu::devices
