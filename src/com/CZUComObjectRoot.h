// The reference-count root of every component object and its threading policy.
#pragma once

#include <atomic>

#include <winapi.h>

namespace zu::com {

// Holds the one reference count of an object, however many interfaces it exposes.
class CZUComObjectRootBase {
public:
    CZUComObjectRootBase() noexcept = default;
    CZUComObjectRootBase(const CZUComObjectRootBase &) = delete;
    CZUComObjectRootBase &operator=(const CZUComObjectRootBase &) = delete;

    // The count as the object's users know it, leaving out the pin of the final release.
    LONG currentRefCount() const noexcept { return shownCount(refCount_.load()); }

    // Runs on the last Release before any destructor; a class with clean-up that must see the
    // object whole (or may call back into it) hides this with its own.
    void finalRelease() noexcept {}

    // A reference for code that holds none of its own but knows the object is still allocated
    // (the object's own threads): taken only while somebody else holds one and the final release
    // has not begun, so that it can never bring a dying object back.
    bool tryAddRef() noexcept {
        LONG seen = refCount_.load();
        while (seen > 0 && seen < kFinalReleasePin)
            if (refCount_.compare_exchange_weak(seen, seen + 1))
                return true;
        return false;
    }

protected:
    // From 0, once, on the last Release: the count never comes back below the pin, so references
    // that the final-release step (or host code it waits for) takes and drops start no second
    // destruction, and tryAddRef refuses from then on.
    void pinForFinalRelease() noexcept { refCount_.fetch_add(kFinalReleasePin + 1); }
    // Pins the count during destruction as well, for the destructors' own references.
    void pinDuringDestruction() noexcept { refCount_.store(kFinalReleasePin + 1); }

    static ULONG shownCount(LONG count) noexcept {
        return ULONG(count >= kFinalReleasePin ? count - kFinalReleasePin : count);
    }

    static constexpr LONG kFinalReleasePin = 0x40000000;
    std::atomic<LONG> refCount_{0};
};

// Counts change by atomic increment and decrement; no lock for the object's own data.
struct CZUComMultiThreadModelNoCS {
    static LONG increment(std::atomic<LONG> &count) noexcept { return count.fetch_add(1) + 1; }
    static LONG decrement(std::atomic<LONG> &count) noexcept { return count.fetch_sub(1) - 1; }
};

template <class ThreadModel> class CZUComObjectRootEx : public CZUComObjectRootBase {
public:
    // Both answer the raw count they leave: 0 from internalRelease only for the last reference;
    // shownCount gives the count as the object's users know it.
    LONG internalAddRef() noexcept { return ThreadModel::increment(refCount_); }
    LONG internalRelease() noexcept { return ThreadModel::decrement(refCount_); }
};

} // namespace zu::com
