#include "devices/DeviceInventory.h"

#include "brindle/CzuLock.h"
#include "devices/ItemName.h"

namespace zu::devices {

void DeviceInventory::append(iDeviceNode *node, uint32_t identifier) {
    entries_.push_back(Entry{node, identifier});
    const Position position = std::prev(entries_.end());
    auto byIdentifier = byIdentifier_.end();
    try {
        byIdentifier = byIdentifier_.emplace(identifier, position);
        byNode_.emplace(node, position);
    } catch (...) {
        if (byIdentifier != byIdentifier_.end())
            byIdentifier_.erase(byIdentifier);
        entries_.erase(position);
        throw;
    }
}

void DeviceInventory::unindex(Position position) {
    auto [first, last] = byIdentifier_.equal_range(position->identifier);
    for (auto it = first; it != last; ++it) {
        if (it->second == position) {
            byIdentifier_.erase(it);
            return;
        }
    }
}

std::optional<uint32_t> DeviceInventory::removeAll(iDeviceNode *node) {
    auto [first, last] = byNode_.equal_range(node);
    if (first == last)
        return std::nullopt;
    const uint32_t identifier = first->second->identifier;
    for (auto it = first; it != last;) {
        unindex(it->second);
        entries_.erase(it->second);
        it = byNode_.erase(it);
    }
    return identifier;
}

iDeviceNode *DeviceInventory::findDevice(const char *itemName) const {
    const std::optional<uint32_t> identifier = parseItemName(itemName);
    return identifier ? findDevice(*identifier) : nullptr;
}

iDeviceNode *DeviceInventory::findDevice(uint32_t identifier) const {
    const auto oldest = byIdentifier_.lower_bound(identifier);
    if (oldest == byIdentifier_.end() || oldest->first != identifier)
        return nullptr;
    return oldest->second->node;
}

HRESULT DeviceInventory::listItemNames(zu::com::ItemNameList &names) {
    Brindle::CzuLock guard(lock_);
    try {
        for (const Entry &entry : entries_)
            names.push_back(makeItemName(entry.identifier));
    } catch (const std::bad_alloc &) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT DeviceInventory::listIdentifiers(IdentifierList &identifiers) {
    Brindle::CzuLock guard(lock_);
    try {
        identifiers.reserve(identifiers.size() + entries_.size());
    } catch (const std::bad_alloc &) {
        return E_OUTOFMEMORY;
    }
    for (const Entry &entry : entries_)
        identifiers.push_back(entry.identifier);
    return S_OK;
}

} // namespace zu::devices
