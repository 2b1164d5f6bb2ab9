// The bag's tags, types, values and change marks in one runtime block, which grows by
// reallocation as tags are added. Entries (tag, type, change mark and where the payload lies) run
// ascending by tag from the start of the block; payloads are packed from its end downwards, each
// found at its distance from the end, which a reallocation keeps: growing copies both parts as
// they are. An entry of type 0 holds no value, only the change mark of a tag that a copied change
// set named without a value. Texts are system strings that the table owns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <winapi.h>

#include "propertybag/PropertyTypes.h"
#include "propertybag/SortedTagSet.h"
#include "propertybag/TagSlot.h"

namespace zu::propertybag {

class PropertyTable {
public:
    class Entry {
    public:
        ULONG tag() const { return tag_; }
        uint32_t type() const { return bits_ & kTypeBits; }
        bool holdsValue() const { return type() != 0; }
        bool changed() const { return (bits_ & kChangedBit) != 0; }

    private:
        friend class PropertyTable;
        static constexpr uint32_t kTypeBits = 7, kChangedBit = 8, kDistanceShift = 4;
        uint32_t distance() const { return bits_ >> kDistanceShift; }

        ULONG tag_;
        uint32_t bits_; // payload's distance from the block's end, then the change mark, then the type
    };

    PropertyTable() noexcept = default;
    PropertyTable(const PropertyTable &) = delete;
    PropertyTable &operator=(const PropertyTable &) = delete;
    ~PropertyTable() { clear(); }

    // Where tag's entry is, or would go: one search serves a setter's look-up and its insertion.
    // Valid until the table next changes.
    struct Place {
        uint32_t position;
        bool held; // an entry of tag, with or without a value, is at position
    };
    // In the header, as mark below: every get and set of a value makes these calls.
    Place placeOf(ULONG tag) const noexcept {
        const Entry *const first = entries(), *const last = first + entryCount_;
        const Entry *const slot = tagSlot(first, last, tag, [](const Entry &entry) { return entry.tag_; });
        return Place{uint32_t(slot - first), slot != last && slot->tag_ == tag};
    }
    // The entry at a place, with or without a value; null when there is none.
    Entry *entryAt(Place place) noexcept { return place.held ? entries() + place.position : nullptr; }
    // The entry at a place when it holds a value.
    Entry *valueAt(Place place) noexcept {
        Entry *entry = entryAt(place);
        return entry != nullptr && entry->holdsValue() ? entry : nullptr;
    }
    // The entry of tag, with or without a value; null when there is none.
    Entry *find(ULONG tag) noexcept { return entryAt(placeOf(tag)); }
    // The entry of tag when it holds a value.
    Entry *findValue(ULONG tag) noexcept { return valueAt(placeOf(tag)); }

    // The payload of an entry of T's type.
    template <class T> T read(const Entry &entry) const noexcept {
        T payload;
        std::memcpy(&payload, payloadOf(entry), sizeof payload);
        return payload;
    }
    template <class T> void write(Entry &entry, const T &payload) noexcept {
        std::memcpy(payloadOf(entry), &payload, sizeof payload);
    }

    // Gives tag, which holds no value, one of T's type; a change mark it has stays. A string is
    // taken over. Throws std::bad_alloc, with nothing changed, when the block cannot grow; entries
    // found before may have moved.
    template <class T> Entry &add(ULONG tag, const T &payload) { return addAt(placeOf(tag), tag, payload); }
    // The same at tag's place, found since the table last changed.
    template <class T> Entry &addAt(Place place, ULONG tag, const T &payload) {
        Entry &entry = addEntryAt(place, tag, PropertyTypeCode<T>::value);
        write(entry, payload);
        return entry;
    }
    // Removes the entry with its value and mark, freeing its string.
    void remove(Entry &entry) noexcept;

    // Whether the mark was not set before.
    bool mark(Entry &entry) noexcept {
        if (entry.changed())
            return false;
        entry.bits_ |= Entry::kChangedBit;
        ++markCount_;
        return true;
    }
    // Whether the mark was set; an entry without a value goes with its mark.
    bool unmark(Entry &entry) noexcept;
    // Every mark removed, and the entries that held nothing else.
    void unmarkAll() noexcept;
    // Marks exactly the tags of `tags`, adding entries without a value for those the table does
    // not hold. Throws std::bad_alloc, with nothing changed, when the block cannot grow.
    void markExactly(const SortedTagSet &tags);

    // Makes this empty table a copy of the values of `source`, unmarked: one block and a string
    // of its own for each text. Throws std::bad_alloc, and then this table stays empty.
    void copyValuesOf(const PropertyTable &source);

    // Frees every string, in ascending tag order, and the block. Never allocates.
    void clear() noexcept;

    bool holdsValues() const { return valueCount_ != 0; }
    bool holdsMarks() const { return markCount_ != 0; }
    size_t valueCount() const { return valueCount_; }
    size_t markCount() const { return markCount_; }
    const Entry *begin() const { return entries(); }
    const Entry *end() const { return entries() + entryCount_; }

private:
    // A typical device report (about twenty tags) grows the block twice.
    static constexpr size_t kFirstBytes = 128;

    Entry *entries() const { return reinterpret_cast<Entry *>(block_); }
    unsigned char *payloadOf(const Entry &entry) const { return block_ + capacity_ - entry.distance(); }
    size_t usedBytes() const { return entryCount_ * sizeof(Entry) + payloadBytes_; }

    Entry &addEntryAt(Place place, ULONG tag, uint32_t type);
    void insertEntryAt(size_t position, ULONG tag) noexcept;
    void eraseEntryAt(size_t position) noexcept;
    void dropPayload(Entry &entry) noexcept;
    void makeRoom(size_t entries, size_t payloadBytes);
    void moveInto(unsigned char *block, size_t capacity) noexcept;
    void freeStrings(const Entry *from, const Entry *to) noexcept;

    unsigned char *block_ = nullptr;
    size_t capacity_ = 0;
    uint32_t entryCount_ = 0;
    uint32_t valueCount_ = 0;
    uint32_t markCount_ = 0;
    uint32_t payloadBytes_ = 0;
};

} // namespace zu::propertybag
