// The reference-count root of every component object and its threading policy.
#pragma once

#include <winapi.h>

namespace zu::com {

// Holds the one reference count of an object, however many interfaces it exposes.
class CZUComObjectRootBase {
public:
    CZUComObjectRootBase() noexcept = default;
    CZUComObjectRootBase(const CZUComObjectRootBase &) = delete;
    CZUComObjectRootBase &operator=(const CZUComObjectRootBase &) = delete;

    LONG currentRefCount() const noexcept { return refCount_; }

    // Runs on the last Release before any destructor; a class with clean-up that must see the
    // object whole (or may call back into it) hides this with its own.
    void finalRelease() noexcept {}

protected:
    // Pins the count during destruction, so that references taken and dropped by the object's
    // own destructors cannot start a second destruction.
    void pinDuringDestruction() noexcept { refCount_ = 1; }

    LONG volatile refCount_ = 0;
};

// Counts change by interlocked increment and decrement; no lock for the object's own data.
struct CZUComMultiThreadModelNoCS {
    static ULONG increment(LONG volatile *count) noexcept { return ULONG(InterlockedIncrement(count)); }
    static ULONG decrement(LONG volatile *count) noexcept { return ULONG(InterlockedDecrement(count)); }
};

template <class ThreadModel> class CZUComObjectRootEx : public CZUComObjectRootBase {
public:
    ULONG internalAddRef() noexcept { return ThreadModel::increment(&refCount_); }
    ULONG internalRelease() noexcept { return ThreadModel::decrement(&refCount_); }
};

} // namespace zu::com
