#include "propertybag/PropertyTable.h"

#include <algorithm>
#include <new>

#include "com/RuntimeAllocator.h"
#include "propertybag/TagSlot.h"

namespace zu::propertybag {

// Growing the block keeps positions, so the place stays valid.
PropertyTable::Entry &PropertyTable::addEntryAt(Place place, ULONG tag, uint32_t type) {
    const size_t bytes = payloadSize(type);
    makeRoom(place.held ? 0 : 1, bytes);
    if (!place.held)
        insertEntryAt(place.position, tag);
    Entry *const entry = entries() + place.position;
    payloadBytes_ += uint32_t(bytes);
    entry->bits_ = (payloadBytes_ << Entry::kDistanceShift) | (entry->bits_ & Entry::kChangedBit) | type;
    ++valueCount_;
    return *entry;
}

void PropertyTable::remove(Entry &entry) noexcept {
    freeStrings(&entry, &entry + 1);
    dropPayload(entry);
    if (entry.changed())
        --markCount_;
    eraseEntryAt(size_t(&entry - entries()));
}

bool PropertyTable::unmark(Entry &entry) noexcept {
    if (!entry.changed())
        return false;
    entry.bits_ &= ~Entry::kChangedBit;
    --markCount_;
    // An entry without value or mark is erased, so the caller's reference must not be used
    // afterwards.
    if (!entry.holdsValue())
        eraseEntryAt(size_t(&entry - entries()));
    return true;
}

void PropertyTable::unmarkAll() noexcept {
    if (markCount_ == 0)
        return;
    // Closes up the entries in place: with 3 and 9 holding values and 5 only a mark, 9 moves to
    // the second slot and the count drops to 2. Payloads stay put.
    Entry *kept = entries();
    for (Entry *entry = entries(), *last = entries() + entryCount_; entry != last; ++entry) {
        if (entry->holdsValue()) {
            entry->bits_ &= ~Entry::kChangedBit;
            if (kept != entry)
                *kept = *entry;
            ++kept;
        }
    }
    entryCount_ = uint32_t(kept - entries());
    markCount_ = 0;
}

void PropertyTable::markExactly(const SortedTagSet &tags) {
    size_t absent = 0;
    for (ULONG tag : tags)
        absent += findValue(tag) == nullptr ? 1 : 0;
    makeRoom(absent, 0); // all that can fail, before the first change
    unmarkAll();
    for (ULONG tag : tags) {
        const Place place = placeOf(tag);
        if (!place.held)
            insertEntryAt(place.position, tag);
        mark(entries()[place.position]);
    }
}

// This table must be empty, as its block pointer is overwritten without being freed.
void PropertyTable::copyValuesOf(const PropertyTable &source) {
    if (!source.holdsValues())
        return;
    const size_t capacity = source.entryCount_ * sizeof(Entry) + source.payloadBytes_;
    block_ = static_cast<unsigned char *>(zu::com::runtimeAllocate(capacity));
    capacity_ = capacity;
    std::memcpy(block_, source.block_, source.entryCount_ * sizeof(Entry));
    // Capacities may differ, but distances count from the end, so the copied entries remain right.
    std::memcpy(block_ + capacity_ - source.payloadBytes_, source.block_ + source.capacity_ - source.payloadBytes_,
                source.payloadBytes_);
    entryCount_ = source.entryCount_;
    valueCount_ = source.valueCount_;
    markCount_ = source.markCount_;
    payloadBytes_ = source.payloadBytes_;
    unmarkAll();
    // The strings are still the source's: each is replaced by a copy, and on failure the ones not
    // yet copied are let go of before the copies are freed.
    for (Entry *entry = entries(), *last = entries() + entryCount_; entry != last; ++entry) {
        if (entry->type() != kxSysTypeString)
            continue;
        const BSTR text = read<BSTR>(*entry);
        const BSTR copy = text != nullptr ? SysAllocStringLen(text, SysStringLen(text)) : nullptr;
        if (text != nullptr && copy == nullptr) {
            for (Entry *rest = entry; rest != last; ++rest)
                if (rest->type() == kxSysTypeString)
                    write<BSTR>(*rest, nullptr);
            clear();
            throw std::bad_alloc();
        }
        write(*entry, copy);
    }
}

void PropertyTable::clear() noexcept {
    freeStrings(entries(), entries() + entryCount_);
    zu::com::runtimeFree(block_);
    block_ = nullptr;
    capacity_ = 0;
    entryCount_ = valueCount_ = markCount_ = payloadBytes_ = 0;
}

// Room must have been made; the new entry holds neither value nor mark yet.
void PropertyTable::insertEntryAt(size_t position, ULONG tag) noexcept {
    Entry *const slot = entries() + position;
    std::memmove(slot + 1, slot, (entryCount_ - position) * sizeof(Entry));
    slot->tag_ = tag;
    slot->bits_ = 0;
    ++entryCount_;
}

// The payload and the value and mark counts must be settled by the caller beforehand.
void PropertyTable::eraseEntryAt(size_t position) noexcept {
    Entry *const slot = entries() + position;
    std::memmove(slot, slot + 1, (entryCount_ - position - 1) * sizeof(Entry));
    --entryCount_;
}

// Closes the gap the payload leaves: the payloads farther from the end move up by its size.
void PropertyTable::dropPayload(Entry &entry) noexcept {
    if (!entry.holdsValue())
        return;
    const uint32_t distance = entry.distance(), bytes = uint32_t(payloadSize(entry.type()));
    unsigned char *const lowest = block_ + capacity_ - payloadBytes_;
    // With payloads of 8, 4 and 8 bytes at distances 8, 12 and 20, dropping the middle one moves
    // the last up by 4, to distance 16.
    std::memmove(lowest + bytes, lowest, payloadBytes_ - distance);
    for (Entry *other = entries(), *last = entries() + entryCount_; other != last; ++other)
        if (other->holdsValue() && other->distance() > distance)
            other->bits_ -= bytes << Entry::kDistanceShift;
    payloadBytes_ -= bytes;
    entry.bits_ &= Entry::kChangedBit;
    --valueCount_;
}

void PropertyTable::makeRoom(size_t entries, size_t payloadBytes) {
    constexpr size_t kFarthest = size_t(UINT32_MAX >> Entry::kDistanceShift); // what an entry can say
    const size_t needed = usedBytes() + entries * sizeof(Entry) + payloadBytes;
    if (needed <= capacity_)
        return;
    if (needed > kFarthest)
        throw std::bad_alloc();
    // Growing by half keeps repeated adds from copying each time: a full 400 bytes needing 420
    // becomes 600, unless kFirstBytes or the cap decides.
    const size_t capacity = std::min(std::max({needed, capacity_ + capacity_ / 2, kFirstBytes}), kFarthest);
    moveInto(static_cast<unsigned char *>(zu::com::runtimeAllocate(capacity)), capacity);
}

// Takes over the block, which must have room for both ends; earlier Entry pointers dangle
// afterwards.
void PropertyTable::moveInto(unsigned char *block, size_t capacity) noexcept {
    if (block_ != nullptr) {
        std::memcpy(block, block_, entryCount_ * sizeof(Entry));
        std::memcpy(block + capacity - payloadBytes_, block_ + capacity_ - payloadBytes_, payloadBytes_);
        zu::com::runtimeFree(block_);
    }
    block_ = block;
    capacity_ = capacity;
}

// The freed pointers stay in the payloads, so callers must drop those or the whole block next.
void PropertyTable::freeStrings(const Entry *from, const Entry *to) noexcept {
    for (const Entry *entry = from; entry != to; ++entry)
        if (entry->type() == kxSysTypeString)
            SysFreeString(read<BSTR>(*entry));
}

} // namespace zu::propertybag
