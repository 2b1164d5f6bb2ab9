// The walking logic of every enumerator over a standard container: Next, Skip and Reset.
// The container is a snapshot that nothing changes while enumerators walk it.
#pragma once

#include <winapi.h>

namespace zu::com {

template <class Interface, class Element, class Copy, class Container>
class IZUEnumOnSTLImpl : public Interface {
public:
    using Iterator = typename Container::const_iterator;

    HRESULT STDMETHODCALLTYPE Next(ULONG count, Element *items, ULONG *fetched) override {
        if (items == nullptr || (count != 1 && fetched == nullptr))
            return E_POINTER;
        if (collection_ == nullptr)
            return E_FAIL;
        const Iterator start = position_;
        ULONG handedOut = 0;
        HRESULT failure = S_OK;
        for (; position_ != collection_->end() && handedOut < count; ++position_, ++handedOut) {
            failure = Copy::copy(&items[handedOut], *position_);
            if (FAILED(failure)) {
                takeBack(items, handedOut);
                handedOut = 0;
                // Nothing was handed out, so nothing is passed over: a retry sees the same elements.
                position_ = start;
                break;
            }
        }
        if (fetched != nullptr)
            *fetched = handedOut;
        if (FAILED(failure))
            return failure;
        return handedOut < count ? S_FALSE : S_OK;
    }

    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
        if (collection_ == nullptr)
            return E_FAIL;
        for (ULONG skipped = 0; skipped < count; ++skipped) {
            if (position_ == collection_->end())
                return S_FALSE;
            ++position_;
        }
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Reset() override {
        if (collection_ == nullptr)
            return E_FAIL;
        position_ = collection_->begin();
        return S_OK;
    }

    virtual ~IZUEnumOnSTLImpl() {
        if (owner_ != nullptr)
            owner_->Release();
    }

protected:
    // owner (may be null) gets a reference of its own; it keeps collection alive.
    void walk(IUnknown *owner, const Container *collection, Iterator position) noexcept {
        owner_ = owner;
        if (owner_ != nullptr)
            owner_->AddRef();
        collection_ = collection;
        position_ = position;
    }

    IUnknown *owner_ = nullptr;
    const Container *collection_ = nullptr;
    Iterator position_{};

private:
    static void takeBack(Element *items, ULONG count) noexcept {
        for (ULONG i = 0; i < count; ++i)
            Copy::destroy(&items[i]);
    }
};

} // namespace zu::com
