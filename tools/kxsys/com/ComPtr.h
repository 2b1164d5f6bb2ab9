// Owner of one reference to an interface: released when the owner goes, whatever the path.
//   ComPtr<I>(p)          adds a reference of its own (the caller keeps theirs);
//   ComPtr<I>::attach(p)  takes over the caller's reference without adding one;
//   put()                 the slot for an out-parameter that delivers a reference;
//   as<J>()               QueryInterface, empty when the object does not answer it.
// The module's own owning pointer speaks the same words.
#pragma once

#include "com/InterfaceTraits.h"

#include <utility>

namespace kxsys {

template <class T> class ComPtr {
public:
    ComPtr() = default;
    explicit ComPtr(T *p) : p_(p) { addRef(); }
    ComPtr(const ComPtr &other) : p_(other.p_) { addRef(); }
    ComPtr(ComPtr &&other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    ComPtr &operator=(ComPtr other) noexcept {
        std::swap(p_, other.p_);
        return *this;
    }
    ~ComPtr() { reset(); }

    static ComPtr attach(T *p) {
        ComPtr owner;
        owner.p_ = p;
        return owner;
    }

    T *get() const { return p_; }
    T *operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

    // Drops the current reference first.
    T **put() {
        reset();
        return &p_;
    }
    // Hands the reference to the caller.
    T *detach() { return std::exchange(p_, nullptr); }

    void reset() {
        if (p_ != nullptr)
            std::exchange(p_, nullptr)->Release();
    }

    template <class U> ComPtr<U> as() const {
        ComPtr<U> other;
        if (p_ != nullptr && FAILED(p_->QueryInterface(interfaceId<U>(), reinterpret_cast<void **>(other.put()))))
            other.reset();
        return other;
    }

private:
    void addRef() {
        if (p_ != nullptr)
            p_->AddRef();
    }

    T *p_ = nullptr;
};

} // namespace kxsys
