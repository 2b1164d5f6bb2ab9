#include "devices/DeviceInventory.h"

#include "brindle/CzuLock.h"
#include "devices/ItemName.h"

namespace zu::devices {

// Identifiers and node addresses mostly grow from one insertion to the next, so both indexes are
// offered their end as the place: that costs no search when it fits and keeps an equal key after
// the ones already listed either way.
void DeviceInventory::append(iDeviceNode *node, uint32_t identifier) {
    const Position position =
        byIdentifier_.emplace_hint(byIdentifier_.end(), identifier, Entry{node, identifier, nullptr, nullptr});
    try {
        byNode_.emplace_hint(byNode_.end(), node, position);
    } catch (...) {
        byIdentifier_.erase(position);
        throw;
    }
    link(position->second);
}

void DeviceInventory::link(Entry &entry) noexcept {
    entry.older = newest_;
    entry.newer = nullptr;
    (newest_ != nullptr ? newest_->newer : oldest_) = &entry;
    newest_ = &entry;
}

void DeviceInventory::unlink(Entry &entry) noexcept {
    (entry.older != nullptr ? entry.older->newer : oldest_) = entry.newer;
    (entry.newer != nullptr ? entry.newer->older : newest_) = entry.older;
}

std::optional<uint32_t> DeviceInventory::removeAll(iDeviceNode *node) {
    auto [first, last] = byNode_.equal_range(node);
    if (first == last)
        return std::nullopt;
    const uint32_t identifier = first->second->second.identifier;
    for (auto it = first; it != last;) {
        unlink(it->second->second);
        byIdentifier_.erase(it->second);
        it = byNode_.erase(it);
    }
    return identifier;
}

void DeviceInventory::clear() noexcept {
    byNode_.clear();
    byIdentifier_.clear();
    oldest_ = nullptr;
    newest_ = nullptr;
}

iDeviceNode *DeviceInventory::findDevice(const char *itemName) const {
    const std::optional<uint32_t> identifier = parseItemName(itemName);
    return identifier ? findDevice(*identifier) : nullptr;
}

iDeviceNode *DeviceInventory::findDevice(uint32_t identifier) const {
    const auto oldest = byIdentifier_.lower_bound(identifier);
    if (oldest == byIdentifier_.end() || oldest->first != identifier)
        return nullptr;
    return oldest->second.node;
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
        identifiers.reserve(identifiers.size() + byIdentifier_.size());
    } catch (const std::bad_alloc &) {
        return E_OUTOFMEMORY;
    }
    for (const Entry *entry = oldest_; entry != nullptr; entry = entry->newer)
        identifiers.push_back(entry->identifier);
    return S_OK;
}

} // namespace zu::devices
