// Owning interface pointer: holds one reference and releases it when it goes.
//   CZUComPtr<I>(p)          adds a reference of its own (the caller keeps theirs);
//   CZUComPtr<I>::attach(p)  takes over the caller's reference without adding one;
//   p.put(), p.putVoid()     the slot for an out-parameter that delivers a reference;
//   p.as<J>()                the object's J interface with a reference of its own, or null.
// kxsys's ComPtr speaks the same words.
#pragma once

#include <utility>

#include "com/InterfaceId.h"

namespace zu::com {

template <class I> class CZUComPtr {
public:
    CZUComPtr() noexcept = default;
    explicit CZUComPtr(I *pointer) noexcept : pointer_(pointer) { addRef(); }
    CZUComPtr(const CZUComPtr &other) noexcept : pointer_(other.pointer_) { addRef(); }
    CZUComPtr(CZUComPtr &&other) noexcept : pointer_(other.detach()) {}
    ~CZUComPtr() { reset(); }

    CZUComPtr &operator=(CZUComPtr other) noexcept {
        std::swap(pointer_, other.pointer_);
        return *this;
    }

    static CZUComPtr attach(I *pointer) noexcept {
        CZUComPtr owner;
        owner.pointer_ = pointer;
        return owner;
    }

    I *get() const noexcept { return pointer_; }
    I *operator->() const noexcept { return pointer_; }
    explicit operator bool() const noexcept { return pointer_ != nullptr; }

    // Hands the reference to the caller; this pointer is null afterwards.
    I *detach() noexcept { return std::exchange(pointer_, nullptr); }

    // The address for an out-parameter that delivers a reference; drops any held one first.
    I **put() noexcept {
        reset();
        return &pointer_;
    }
    void **putVoid() noexcept { return reinterpret_cast<void **>(put()); }

    // The same object's J interface (QueryInterface by J's identifier): null when it answers none.
    template <class J> CZUComPtr<J> as() const noexcept {
        CZUComPtr<J> other;
        if (pointer_ != nullptr)
            pointer_->QueryInterface(interfaceId<J>(), other.putVoid());
        return other;
    }

    void reset() noexcept {
        if (I *old = std::exchange(pointer_, nullptr))
            old->Release();
    }

private:
    void addRef() noexcept {
        if (pointer_ != nullptr)
            pointer_->AddRef();
    }

    I *pointer_ = nullptr;
};

} // namespace zu::com
