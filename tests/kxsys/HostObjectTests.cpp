// The component objects kxsys hands to the module: interface look-up, references, callbacks.
#include "support/FakeBag.h"
#include "com/BStr.h"
#include "com/ComPtr.h"
#include "host/ItemCollector.h"
#include "host/PlugPlaySink.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace kxsys {
namespace {

using testbags::FakeBag;

// These tests drive ItemCollector and PlugPlaySink through their COM methods and check status
// codes, out pointers and reference counts. FakeNames plays the enumerator that the sink reads
// device names from, while FakeBag plays the property bags that the collector gathers. An object
// starts with one reference, which ComPtr::attach takes over without adding another, so the
// expected counts are exact. Release returns the count that remains, and several expectations read
// the count that way.
class FakeNames final : public HostObject<IkxSysEnumStringList> {
public:
    explicit FakeNames(std::vector<std::string> names) : names_(std::move(names)) {}
    HRESULT STDMETHODCALLTYPE Next(ULONG count, BSTR *names, ULONG *fetched) override {
        ULONG n = 0;
        // next_ outlives the call, so a further call goes on where the last one stopped, and an
        // exhausted list gives zero names.
        while (n < count && next_ < names_.size()) {
            const WideString name = toWide(names_[next_++]);
            // Each name is a fresh BSTR, which the caller has to free with SysFreeString.
            names[n++] = SysAllocString(name.c_str());
        }
        *fetched = n;
        // S_FALSE can come with names: one name asked for with count 8 gives *fetched = 1 and
        // S_FALSE, so a caller must use the batch before it stops.
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reset() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Clone(IkxSysEnumStringList **) override { return E_NOTIMPL; }

private:
    std::vector<std::string> names_;
    size_t next_ = 0;
};

TEST(ItemCollector, AnswersItsInterfacesOnly) {
    ComPtr<ItemCollector> collector = ComPtr<ItemCollector>::attach(new ItemCollector);
    // Starting from a non-null value proves that a failed look-up clears the pointer.
    void *out = reinterpret_cast<void *>(1);
    EXPECT_EQ(collector->QueryInterface(IID_IkxSysExpertPlugPlaySink, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(collector->QueryInterface(IID_IkxSysItemCollector, nullptr), E_POINTER);

    IUnknown *unknown = nullptr;
    ASSERT_EQ(collector->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(&unknown)), S_OK);
    IkxSysItemCollector *asCollector = nullptr;
    ASSERT_EQ(collector->QueryInterface(IID_IkxSysItemCollector, reinterpret_cast<void **>(&asCollector)), S_OK);
    EXPECT_EQ(static_cast<void *>(unknown), static_cast<void *>(asCollector));
    // Three references exist here, one from creation and one per successful look-up, so the two
    // releases leave 2 and then 1.
    EXPECT_EQ(unknown->Release(), 2u);
    EXPECT_EQ(asCollector->Release(), 1u);
}

TEST(ItemCollector, KeepsOneReferencePerBagAndDropsThemWithItself) {
    ComPtr<FakeBag> first = ComPtr<FakeBag>::attach(FakeBag::create());
    ComPtr<FakeBag> second = ComPtr<FakeBag>::attach(FakeBag::create());
    {
        ComPtr<ItemCollector> collector = ComPtr<ItemCollector>::attach(new ItemCollector);
        EXPECT_EQ(collector->AddItem(first.get()), S_OK);
        EXPECT_EQ(collector->AddItem(second.get()), S_OK);
        EXPECT_EQ(collector->AddItem(nullptr), E_POINTER);
        // One reference is the test's own, the other the collector's.
        EXPECT_EQ(first->references(), 2u);

        ULONG count = 0;
        EXPECT_EQ(collector->GetCount(&count), S_OK);
        EXPECT_EQ(count, 2u);
        ComPtr<IkxSysPropertyBag> got;
        EXPECT_EQ(collector->GetItem(1, got.put()), S_OK);
        EXPECT_EQ(static_cast<void *>(got.get()), static_cast<void *>(static_cast<IkxSysPropertyBag *>(second.get())));
        // The third reference is the one GetItem added for got.
        EXPECT_EQ(second->references(), 3u);
        // Index 2 is one past the end, and got no longer holds the second bag afterwards.
        EXPECT_EQ(collector->GetItem(2, got.put()), E_INVALIDARG);
        EXPECT_FALSE(got);
        EXPECT_EQ(collector->bags().size(), 2u);
    }
    EXPECT_EQ(first->references(), 1u);
    EXPECT_EQ(second->references(), 1u);
}

TEST(PlugPlaySink, HandsEachNameToTheHandlerAndFreesTheNames) {
    std::vector<std::pair<ULONG, std::string>> seen;
    ComPtr<PlugPlaySink> sink = ComPtr<PlugPlaySink>::attach(new PlugPlaySink(
        [&](IkxSysExpert *, ULONG kind, const WideString &name) { seen.emplace_back(kind, toUtf8(name)); }));
    ComPtr<FakeNames> names = ComPtr<FakeNames>::attach(new FakeNames({"00001a2b"}));
    EXPECT_EQ(sink->OnDeviceChange(nullptr, kxSysDeviceInserted, names.get()), S_OK);
    // A null enumerator is refused before the handler runs, which is why seen still has one entry
    // below.
    EXPECT_EQ(sink->OnDeviceChange(nullptr, kxSysDeviceRemoved, nullptr), E_POINTER);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], std::make_pair(ULONG(kxSysDeviceInserted), std::string("00001a2b")));
    // The pair only reads the count: AddRef makes it 2 and Release returns 1 if nobody else holds
    // the enumerator.
    names->AddRef();
    EXPECT_EQ(names->Release(), 1u) << "the sink kept a reference to the enumerator";
}

TEST(PlugPlaySink, AHandlerFailureNeverCrossesIntoTheModule) {
    ComPtr<PlugPlaySink> sink = ComPtr<PlugPlaySink>::attach(
        new PlugPlaySink([](IkxSysExpert *, ULONG, const WideString &) { throw std::runtime_error("boom"); }));
    ComPtr<FakeNames> names = ComPtr<FakeNames>::attach(new FakeNames({"00001a2b"}));
    // A C++ exception must not pass through a COM call, so the sink has to turn it into a status
    // code.
    EXPECT_EQ(sink->OnDeviceChange(nullptr, kxSysDeviceInserted, names.get()), E_FAIL);
}

} // namespace
} // namespace kxsys
