// What the C++ hosts of these tests share: the module loaded as a host loads it (by name, from
// the output folder beside the simulated runtime), the host's own owning pointer, and a sink that
// counts its calls and references.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <utility>

#include <winapi.h>

#include "kxsys/zuvornsys.h"

namespace host_test {

#ifdef _WIN32
inline constexpr char kModuleName[] = "zuvornsys.dll";
#else
inline constexpr char kModuleName[] = "libzuvornsys.so";
#endif

// The host's own owning pointer, as a host writes one: AddRef on copy, Release on reset.
template <class T> class HostPtr {
public:
    HostPtr() = default;
    explicit HostPtr(T *raw) : raw_(raw) {
        if (raw_ != nullptr)
            raw_->AddRef();
    }
    HostPtr(const HostPtr &other) : HostPtr(other.raw_) {}
    HostPtr(HostPtr &&other) noexcept : raw_(std::exchange(other.raw_, nullptr)) {}
    HostPtr &operator=(HostPtr other) noexcept {
        std::swap(raw_, other.raw_);
        return *this;
    }
    ~HostPtr() { reset(); }

    static HostPtr attach(T *raw) {
        HostPtr owned;
        owned.raw_ = raw;
        return owned;
    }
    // Answers what the Release answered (0 when nothing was held).
    ULONG reset() {
        T *raw = std::exchange(raw_, nullptr);
        return raw != nullptr ? raw->Release() : 0;
    }
    T **put() {
        reset();
        return &raw_;
    }
    void **putVoid() { return reinterpret_cast<void **>(put()); }
    T *get() const { return raw_; }
    T *operator->() const { return raw_; }
    explicit operator bool() const { return raw_ != nullptr; }

private:
    T *raw_ = nullptr;
};

// Waits (bounded, only so that a fault cannot hang the run) until the condition holds.
template <class Condition> bool eventually(Condition condition) {
    for (int i = 0; i < 2000 && !condition(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return condition();
}

// Runs `body` on a thread as a host's own threads are made (CreateThread on Windows: its
// thread_local destructors then run as it ends, under the loader lock) and waits for its end,
// bounded: false, after ending the process, when it does not end within the limit.
#ifdef _WIN32
inline DWORD WINAPI runHostThreadBody(LPVOID body) {
    (*static_cast<const std::function<void()> *>(body))();
    return 0;
}
#endif

inline bool runOnHostThread(const std::function<void()> &body, std::chrono::seconds limit = std::chrono::seconds(30)) {
#ifdef _WIN32
    HANDLE thread = CreateThread(nullptr, 0, runHostThreadBody, const_cast<std::function<void()> *>(&body), 0, nullptr);
    if (thread == nullptr)
        return false;
    const bool ended = WaitForSingleObject(thread, DWORD(limit.count() * 1000)) == WAIT_OBJECT_0;
    CloseHandle(thread);
    if (!ended) {
        std::fprintf(stderr, "a host thread did not end within %d s\n", int(limit.count()));
        std::fflush(stderr);
        // The stuck thread holds the loader lock, which an orderly exit would wait for.
        TerminateProcess(GetCurrentProcess(), 1);
    }
    return ended;
#else
    std::atomic<bool> joined{false};
    std::thread thread(body);
    std::thread watchdog([&] {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (!joined.load() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!joined.load()) {
            std::fprintf(stderr, "a host thread did not end within %d s\n", int(limit.count()));
            std::_Exit(1);
        }
    });
    thread.join();
    joined.store(true);
    watchdog.join();
    return true;
#endif
}

// A device the reporting rule admits, with the given identifier.
inline std::string reportableDevice(uint32_t identifier) {
    return R"({"codes": {"1": "scsi"}, "values": {"0": )" + std::to_string(identifier) +
           R"(, "19": 1}, "texts": {"7": "Varnholt"}})";
}

// Loads the module by name and finds its factory; unloads it when it goes.
class LoadedModule {
public:
    LoadedModule() : module_(LoadLibraryA(kModuleName)) {
        if (module_ != nullptr)
            create_ = reinterpret_cast<createSysApiExpertFn *>(
                reinterpret_cast<void *>(GetProcAddress(module_, ZUVORNSYS_FACTORY_NAME)));
    }
    LoadedModule(const LoadedModule &) = delete;
    LoadedModule &operator=(const LoadedModule &) = delete;
    ~LoadedModule() { unload(); }

    bool loaded() const { return create_ != nullptr; }
    HMODULE handle() const { return module_; }

    HostPtr<IkxSysExpert> createExpert() const {
        HostPtr<IkxSysExpert> expert;
        if (create_ != nullptr && create_(expert.put()) != S_OK)
            expert.reset();
        return expert;
    }

    void unload() {
        if (module_ != nullptr)
            FreeLibrary(std::exchange(module_, nullptr));
    }

private:
    HMODULE module_ = nullptr;
    createSysApiExpertFn *create_ = nullptr;
};

// Whether any module is mapped at that address.
inline bool loadedAt(const void *address) {
    HMODULE module = nullptr;
    return GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              reinterpret_cast<LPCWSTR>(address), &module) != FALSE;
}

// A sink owned by the test, that counts its calls and references.
class CountingSink : public IkxSysExpertPlugPlaySink {
public:
    ULONG refCount() const { return references_.load(); }
    uint32_t calls() const { return calls_.load(); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void **out) override {
        if (out != nullptr)
            *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override { return --references_; }
    HRESULT STDMETHODCALLTYPE OnDeviceChange(IkxSysExpert *, ULONG, IkxSysEnumStringList *) override {
        ++calls_;
        return S_OK;
    }

protected:
    std::atomic<ULONG> references_{0};
    std::atomic<uint32_t> calls_{0};
};

} // namespace host_test
