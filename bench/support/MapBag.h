// The floor for the bag: the same data and change set in standard containers under a
// std::mutex, doing the work each bag operation does and nothing more.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include <winapi.h>

#include "support/BagContents.h"

namespace bench {

class MapBag {
public:
    using Value = decltype(TaggedValue::value);

    MapBag() = default;
    // A mutex cannot be copied, so the new bag gets its own. Locking the source suffices, since no
    // other thread can know the new object yet; it keeps values and change set consistent with
    // each other.
    MapBag(const MapBag &other) {
        std::lock_guard<std::mutex> guard(other.mutex_);
        values_ = other.values_;
        changed_ = other.changed_;
    }

    // Goes through store, so the lock is taken once per entry and the stored tags also count as
    // changed.
    void fill(const BagContents &contents) {
        for (const TaggedValue &entry : contents)
            store(entry.tag, entry.value);
    }

    // Names the alternative outright, since LONG, double and bool are also arithmetic alternatives
    // of the variant.
    HRESULT setULong(ULONG tag, ULONG value) { return store(tag, Value(std::in_place_type<ULONG>, value)); }

    HRESULT getULong(ULONG tag, ULONG *out) const {
        std::lock_guard<std::mutex> guard(mutex_);
        const auto found = values_.find(tag);
        if (found == values_.end())
            return KXSYS_E_NO_TAG;
        const ULONG *value = std::get_if<ULONG>(&found->second);
        if (value == nullptr)
            return KXSYS_E_WRONG_TYPE;
        *out = *value;
        return S_OK;
    }

    // Does not go through store: an existing text is assigned in place, which can reuse its buffer
    // and needs no temporary Value. The text must not be null, as std::basic_string reads it up to
    // its terminator.
    HRESULT setString(ULONG tag, const WCHAR *text) {
        std::lock_guard<std::mutex> guard(mutex_);
        const auto found = values_.find(tag);
        if (found == values_.end()) {
            values_.emplace(tag, Value(std::in_place_type<WideText>, text));
        } else {
            WideText *value = std::get_if<WideText>(&found->second);
            if (value == nullptr)
                return KXSYS_E_WRONG_TYPE;
            value->assign(text);
        }
        changed_.insert(tag);
        return S_OK;
    }

    // A new system string, as the bag hands out; the caller frees it.
    HRESULT getString(ULONG tag, BSTR *out) const {
        // Held until the system string is made, so a concurrent setString cannot change the text
        // during the copy.
        std::lock_guard<std::mutex> guard(mutex_);
        const auto found = values_.find(tag);
        if (found == values_.end())
            return KXSYS_E_NO_TAG;
        const WideText *value = std::get_if<WideText>(&found->second);
        if (value == nullptr)
            return KXSYS_E_WRONG_TYPE;
        *out = SysAllocStringLen(value->c_str(), UINT(value->size()));
        return *out != nullptr ? S_OK : E_OUTOFMEMORY;
    }

    // A snapshot of the tags, ascending, that later changes do not touch.
    std::unique_ptr<std::vector<ULONG>> tags() const {
        std::lock_guard<std::mutex> guard(mutex_);
        auto snapshot = std::make_unique<std::vector<ULONG>>();
        snapshot->reserve(values_.size());
        // std::map iterates by key, which gives the ascending order.
        for (const auto &entry : values_)
            snapshot->push_back(entry.first);
        return snapshot;
    }

    std::unique_ptr<MapBag> clone() const { return std::make_unique<MapBag>(*this); }

private:
    // The first value stored under a tag fixes its type. After setULong on a new tag, a WideText
    // for that tag returns KXSYS_E_WRONG_TYPE and leaves both the value and the change set as they
    // were.
    HRESULT store(ULONG tag, const Value &value) {
        std::lock_guard<std::mutex> guard(mutex_);
        const auto found = values_.find(tag);
        if (found == values_.end()) {
            values_.emplace(tag, value);
        } else {
            if (found->second.index() != value.index())
                return KXSYS_E_WRONG_TYPE;
            found->second = value;
        }
        // Reached by new and replaced values alike, even when the new value equals the old one.
        changed_.insert(tag);
        return S_OK;
    }

    mutable std::mutex mutex_;
    std::map<ULONG, Value> values_;
    // Tags written successfully at least once; no method here clears it.
    std::set<ULONG> changed_;
};

} // namespace bench
