// A host sink that counts its references and records every change it is told of.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <winapi.h>

#include "kxsys/kxSysInterfaces.h"
#include "support/CountedSink.h"
#include "support/WideText.h"

namespace worker_test {

struct Change {
    ULONG kind;
    std::u16string name;
    DWORD thread;
};

class RecordingSink final : public CountedSink {
public:
    // Runs inside the callback, on the worker thread, after the change is recorded.
    std::function<void(IkxSysExpert *, const Change &)> onChange;

    // Calls made while the sink held no reference: a call after its release.
    uint32_t callsWithoutReference() const { return callsWithoutReference_.load(); }
    // Enumerators that did not hold exactly one name.
    uint32_t malformedEnumerators() const { return malformed_.load(); }

    std::vector<Change> changes() {
        std::lock_guard<std::mutex> guard(mutex_);
        return changes_;
    }

    // Waits (bounded, only so that a fault cannot hang the run) until `count` changes arrived.
    bool waitForChanges(size_t count, std::chrono::seconds limit = std::chrono::seconds(20)) {
        std::unique_lock<std::mutex> guard(mutex_);
        return arrived_.wait_for(guard, limit, [&] { return changes_.size() >= count; });
    }

    // Waits (bounded) until no reference is held: the worker keeps one for the length of a call.
    bool waitUntilReleased() {
        for (int i = 0; i < 2000 && references_.load() != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return references_.load() == 0;
    }

    HRESULT STDMETHODCALLTYPE OnDeviceChange(IkxSysExpert *expert, ULONG kind, IkxSysEnumStringList *names) override {
        if (references_.load() == 0)
            ++callsWithoutReference_;
        Change change{kind, readOnlyName(names), GetCurrentThreadId()};
        {
            std::lock_guard<std::mutex> guard(mutex_);
            changes_.push_back(change);
        }
        arrived_.notify_all();
        if (onChange)
            onChange(expert, change);
        return S_OK;
    }

private:
    // The one name, checking on the way that a second Next answers S_FALSE with nothing fetched.
    std::u16string readOnlyName(IkxSysEnumStringList *names) {
        if (names == nullptr) {
            ++malformed_;
            return {};
        }
        BSTR name = nullptr;
        ULONG fetched = 0;
        std::u16string text;
        if (names->Next(1, &name, &fetched) == S_OK && fetched == 1 && name != nullptr)
            text = wide(name);
        else
            ++malformed_;
        SysFreeString(name);
        BSTR extra = nullptr;
        fetched = 7;
        if (names->Next(1, &extra, &fetched) != S_FALSE || fetched != 0)
            ++malformed_;
        SysFreeString(extra);
        return text;
    }

    std::atomic<uint32_t> callsWithoutReference_{0};
    std::atomic<uint32_t> malformed_{0};
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<Change> changes_;
};

// A gate a callback waits at until the test opens it; bounded so that a fault cannot hang the run.
class Gate {
public:
    void open() {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }
    bool waitOpen() {
        std::unique_lock<std::mutex> guard(mutex_);
        return changed_.wait_for(guard, std::chrono::seconds(20), [&] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

} // namespace worker_test
