// The host's side at its leanest: a collector and a sink that only count, so that what is
// measured is the module's work.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include <winapi.h>

#include "kxsys/kxSysInterfaces.h"

namespace bench {

class CountingCollector final : public IkxSysItemCollector {
public:
    uint32_t count = 0;

    HRESULT STDMETHODCALLTYPE AddItem(IkxSysPropertyBag *bag) override {
        count += bag != nullptr ? 1 : 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCount(ULONG *out) override {
        if (out == nullptr)
            return E_POINTER;
        *out = count;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetItem(ULONG, IkxSysPropertyBag **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void **out) override {
        if (out != nullptr)
            *out = nullptr;
        return E_NOINTERFACE;
    }
    // Lives on the stack of the benchmark, which outlives every call.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
};

// Counts changes and lets the benchmark wait for the n-th one, which it timestamps.
class CountingSink final : public IkxSysExpertPlugPlaySink {
public:
    explicit CountingSink(uint32_t expected) : expected_(expected) {}

    uint32_t delivered() const { return delivered_.load(); }

    // True when the expected count arrived within the limit (the limit only keeps a fault from
    // hanging the run); `lastArrival` is when the last of them came.
    bool waitForAll(std::chrono::seconds limit, std::chrono::steady_clock::time_point &lastArrival) {
        std::unique_lock<std::mutex> guard(mutex_);
        const bool all = complete_.wait_for(guard, limit, [&] { return done_; });
        lastArrival = lastArrival_;
        return all;
    }

    HRESULT STDMETHODCALLTYPE OnDeviceChange(IkxSysExpert *, ULONG, IkxSysEnumStringList *names) override {
        if (names == nullptr)
            return S_OK;
        if (delivered_.fetch_add(1) + 1 == expected_) {
            const auto now = std::chrono::steady_clock::now();
            std::lock_guard<std::mutex> guard(mutex_);
            lastArrival_ = now;
            done_ = true;
            complete_.notify_all();
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void **out) override {
        if (out != nullptr)
            *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override { return --references_; }

private:
    const uint32_t expected_;
    std::atomic<uint32_t> delivered_{0};
    std::atomic<ULONG> references_{0};
    std::mutex mutex_;
    std::condition_variable complete_;
    bool done_ = false;
    std::chrono::steady_clock::time_point lastArrival_{};
};

} // namespace bench
