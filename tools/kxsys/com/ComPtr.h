// Owner of one reference to an interface: released when the owner goes, whatever the path.
#pragma once

#include "com/InterfaceTraits.h"

#include <utility>

namespace kxsys {

template <class T> class ComPtr {
public:
    ComPtr() = default;
    ComPtr(const ComPtr &other) : p_(other.p_) { addRef(); }
    ComPtr(ComPtr &&other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    ComPtr &operator=(ComPtr other) noexcept {
        std::swap(p_, other.p_);
        return *this;
    }
    ~ComPtr() { reset(); }

    // Takes over a reference the caller already owns.
    static ComPtr adopt(T *p) {
        ComPtr owner;
        owner.p_ = p;
        return owner;
    }
    // Takes a reference of its own.
    static ComPtr share(T *p) {
        ComPtr owner = adopt(p);
        owner.addRef();
        return owner;
    }

    T *get() const { return p_; }
    T *operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

    // For an out-parameter: drops the current reference and answers the slot to write into.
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

    // QueryInterface for another interface; empty when the object does not answer it.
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
