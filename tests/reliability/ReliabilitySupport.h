// Host-side doubles and readers shared by the out-of-memory sweep and the bad-input table: a
// collector and a sink that count their references, device descriptions the reporting rule
// admits, and snapshots of a bag and of the inventory to compare before and after an operation.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <winapi.h>

#include "com/CZUComPtr.h"
#include "kxsys/kxSysInterfaces.h"
#include "support/WideText.h"

namespace reliability {

using zu::com::CZUComPtr;

// Our 16-bit texts as the interfaces take them (OLECHAR is wchar_t on Windows).
inline const OLECHAR *ole(const char16_t *text) { return reinterpret_cast<const OLECHAR *>(text); }
inline const OLECHAR *ole(const std::u16string &text) { return ole(text.c_str()); }
std::u16string itemName(uint32_t identifier);
// A device the reporting rule admits, with a node identifier block so translation reads it too.
std::string reportableDevice(uint32_t identifier);
// A device of a kind that is never reported.
std::string hiddenDevice(uint32_t identifier);

// Every value of a bag, by tag, as text with its type code, and its change set.
struct BagSnapshot {
    std::map<ULONG, std::string> values;
    std::set<ULONG> changed;
    bool operator==(const BagSnapshot &other) const {
        return values == other.values && changed == other.changed;
    }
};
BagSnapshot snapshotOf(IkxSysPropertyBag *bag);

// The names an expert lists now, as a set.
std::set<std::u16string> listedNames(IkxSysExpert *expert);
// Everything an enumerator of names still hands out.
std::vector<std::u16string> drainNames(IkxSysEnumStringList *names);
std::vector<ULONG> drainTags(IkxSysEnumPropertyTag *tags);

// Keeps nothing: counts the bags handed to it and checks each holds one reference more while it
// is there.
class CountingCollector final : public IkxSysItemCollector {
public:
    uint32_t received() const { return received_; }
    ULONG references() const { return references_; }
    std::vector<std::u16string> itemNames() const { return names_; }

    HRESULT STDMETHODCALLTYPE GetCount(ULONG *count) override;
    HRESULT STDMETHODCALLTYPE GetItem(ULONG, IkxSysPropertyBag **bag) override;
    HRESULT STDMETHODCALLTYPE AddItem(IkxSysPropertyBag *bag) override;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void **out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override { return --references_; }

private:
    std::atomic<ULONG> references_{0};
    uint32_t received_ = 0;
    std::vector<std::u16string> names_;
};

struct Change {
    ULONG kind;
    std::u16string name;
};

inline constexpr const char16_t *kUnreadableName = u"<unreadable>";

// Records every change it is told of; thread-safe, since the worker calls it.
class RecordingSink final : public IkxSysExpertPlugPlaySink {
public:
    std::vector<Change> changes();
    ULONG references() const { return references_; }

    HRESULT STDMETHODCALLTYPE OnDeviceChange(IkxSysExpert *, ULONG kind, IkxSysEnumStringList *names) override;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void **out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override { return --references_; }

private:
    std::atomic<ULONG> references_{0};
    std::mutex mutex_;
    std::vector<Change> changes_;
};

} // namespace reliability
