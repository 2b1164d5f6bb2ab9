// The floor of the bag's goals: the least structure that gives the bag's answers. Tags, types
// and values in one sorted flat array, texts as system strings (the form the interface hands
// out), a change mark per entry, all behind one platform lock, as any bag that hosts share
// between threads needs; its memory from the runtime's allocator, as every heap block of the
// module must be. No interface, no status boundary.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include <winapi.h>

#include "com/RuntimeAllocator.h"
#include "kxsys/kxSysInterfaces.h"
#include "kxsys/kxSysTypes.h"

namespace bench {

class FlatBag : public zu::com::RuntimeAllocated {
public:
    FlatBag() { InitializeCriticalSection(&lock_); }
    FlatBag(const FlatBag &) = delete;
    FlatBag &operator=(const FlatBag &) = delete;
    ~FlatBag() {
        for (Entry &entry : entries_)
            if (entry.type == kxSysTypeString)
                SysFreeString(entry.text);
        DeleteCriticalSection(&lock_);
    }

    HRESULT setULong(ULONG tag, ULONG value) { return setWord(tag, kxSysTypeULong, value); }
    HRESULT setLong(ULONG tag, LONG value) { return setWord(tag, kxSysTypeLong, ULONG(value)); }
    HRESULT setBool(ULONG tag, BOOL value) { return setWord(tag, kxSysTypeBool, value != 0 ? 1u : 0u); }
    HRESULT setGuid(ULONG tag, const GUID &value) {
        Guard guard(lock_);
        Entry *entry = slotFor(tag, kxSysTypeGuid);
        if (entry == nullptr)
            return KXSYS_E_WRONG_TYPE;
        entry->guid = value;
        entry->changed = true;
        return S_OK;
    }

    HRESULT getULong(ULONG tag, ULONG *out) {
        Guard guard(lock_);
        const Entry *entry = find(tag);
        if (entry == nullptr)
            return KXSYS_E_NO_TAG;
        if (entry->type != kxSysTypeULong)
            return KXSYS_E_WRONG_TYPE;
        *out = entry->word;
        return S_OK;
    }

    HRESULT setString(ULONG tag, const WCHAR *text) {
        Guard guard(lock_);
        Entry *entry = slotFor(tag, kxSysTypeString);
        if (entry == nullptr)
            return KXSYS_E_WRONG_TYPE;
        if (entry->text == nullptr)
            entry->text = SysAllocString(text);
        else if (!SysReAllocString(&entry->text, text))
            return E_OUTOFMEMORY;
        if (entry->text == nullptr && text != nullptr)
            return E_OUTOFMEMORY;
        entry->changed = true;
        return S_OK;
    }

    HRESULT getString(ULONG tag, BSTR *out) {
        Guard guard(lock_);
        const Entry *entry = find(tag);
        if (entry == nullptr)
            return KXSYS_E_NO_TAG;
        if (entry->type != kxSysTypeString)
            return KXSYS_E_WRONG_TYPE;
        *out = SysAllocStringLen(entry->text, SysStringLen(entry->text));
        return *out != nullptr ? S_OK : E_OUTOFMEMORY;
    }

    // A snapshot of the tags: one object holding a thread-safe reference count, as anything
    // handed to a host must, the number of tags and the tags.
    struct TagSnapshot {
        std::atomic<ULONG> references;
        ULONG count;
        ULONG tags[1];
        void release() {
            if (--references == 0)
                zu::com::runtimeFree(this);
        }
    };
    TagSnapshot *snapshot() {
        Guard guard(lock_);
        void *block = zu::com::runtimeAllocate(sizeof(TagSnapshot) +
                                               sizeof(ULONG) * (entries_.size() > 0 ? entries_.size() - 1 : 0));
        auto *snapshot = new (block) TagSnapshot;
        snapshot->references = 1;
        snapshot->count = ULONG(entries_.size());
        for (size_t i = 0; i < entries_.size(); ++i)
            snapshot->tags[i] = entries_[i].tag;
        return snapshot;
    }

    // One block copy of the array, then a string of its own for each text. With the object that
    // is two blocks, the least for a bag that can grow: its address is fixed while its entries
    // are not.
    FlatBag *clone() {
        auto *copy = new FlatBag;
        Guard guard(lock_);
        copy->entries_ = entries_;
        for (Entry &entry : copy->entries_) {
            entry.changed = false;
            if (entry.type == kxSysTypeString && entry.text != nullptr)
                entry.text = SysAllocStringLen(entry.text, SysStringLen(entry.text));
        }
        return copy;
    }

private:
    struct Entry {
        ULONG tag;
        uint8_t type;
        bool changed;
        union {
            ULONG word;
            double number;
            GUID guid;
            kxSysAttrTimestampUTC stamp;
            BSTR text;
        };
    };

    struct Guard {
        explicit Guard(CRITICAL_SECTION &section) : section_(section) { EnterCriticalSection(&section_); }
        ~Guard() { LeaveCriticalSection(&section_); }
        CRITICAL_SECTION &section_;
    };

    auto slotOf(ULONG tag) {
        return std::lower_bound(entries_.begin(), entries_.end(), tag,
                                [](const Entry &entry, ULONG wanted) { return entry.tag < wanted; });
    }
    const Entry *find(ULONG tag) {
        const auto slot = slotOf(tag);
        return slot != entries_.end() && slot->tag == tag ? &*slot : nullptr;
    }
    // The entry of tag, made (zeroed) when absent; null when it holds another type.
    Entry *slotFor(ULONG tag, uint8_t type) {
        auto slot = slotOf(tag);
        if (slot == entries_.end() || slot->tag != tag) {
            Entry fresh;
            std::memset(&fresh, 0, sizeof fresh);
            fresh.tag = tag;
            fresh.type = type;
            slot = entries_.insert(slot, fresh);
        }
        return slot->type == type ? &*slot : nullptr;
    }
    HRESULT setWord(ULONG tag, uint8_t type, ULONG value) {
        Guard guard(lock_);
        Entry *entry = slotFor(tag, type);
        if (entry == nullptr)
            return KXSYS_E_WRONG_TYPE;
        entry->word = value;
        entry->changed = true;
        return S_OK;
    }

    CRITICAL_SECTION lock_;
    std::vector<Entry, zu::com::RuntimeAllocator<Entry>> entries_;
};

} // namespace bench
