// Bag operations on a bag of 21 tags against std::map of std::variant under a std::mutex doing
// the same work. Goal: at most 1.5 times the floor, operation by operation; SetString at most 1.8,
// since its floor reuses its buffer where the bag must make a new system string.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <utility>

#include "com/CZUComPtr.h"
#include "propertybag/CkxDynamicPropertyBag.h"
#include "support/BagContents.h"
#include "support/GoalReport.h"
#include "support/MapBag.h"
#include "support/SideBySide.h"

namespace bench {
namespace {

constexpr double kTarget = 1.5;
constexpr double kSetStringTarget = 1.8;
constexpr int kRounds = 41;
constexpr int kOperationsPerSample = 4000;

const WCHAR kProductText[] = u"PCI multifunction board";
const WCHAR kOtherProductText[] = u"PCI multifunction board, rev B";
constexpr ULONG kULongTags[] = {kTagBusClass, kTagVendorId, kTagProductId, kTagPciLocationA, kTagPciLocationB,
                                kTagPciLocationC, kTagUsbLocation};
constexpr ULONG kTextTags[] = {kTagVendorName, kTagProductName, kTagSerialNumber, kTagItemName, kTagNodeName,
                               kTagLocationText};

// The 21 tags a device report carries, with their types.
BagContents deviceReport() {
    auto text = [](const WCHAR *t) { return decltype(TaggedValue::value)(std::in_place_type<WideText>, t); };
    auto ulong = [](ULONG v) { return decltype(TaggedValue::value)(std::in_place_type<ULONG>, v); };
    auto slong = [](LONG v) { return decltype(TaggedValue::value)(std::in_place_type<LONG>, v); };
    auto flag = [](bool v) { return decltype(TaggedValue::value)(std::in_place_type<bool>, v); };
    const GUID guid = {0x01234567, 0x89AB, 0xCDEF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
    return {{kTagVendorName, text(u"Varnholt")},
            {kTagProductName, text(kProductText)},
            {kTagMakerProduct, flag(true)},
            {kTagFixed101C, slong(1)},
            {kTagItemName, text(u"00100000")},
            {kTagSerialNumber, text(u"00A00000")},
            {kTagNodeGuid, decltype(TaggedValue::value)(std::in_place_type<GUID>, guid)},
            {kTagNodeName, text(u"Dev0")},
            {kTagFixed102A, slong(LONG(0x80000064u))},
            {kTagFixed1024, slong(1)},
            {kTagFixed1001, flag(true)},
            {kTagSimulated, flag(true)},
            {kTagVendorId, ulong(0x1D7A)},
            {kTagProductId, ulong(0x7400)},
            {kTagBusClass, ulong(1)},
            {kTagPciLocationA, ulong(3)},
            {kTagPciLocationB, ulong(4)},
            {kTagPciLocationC, ulong(5)},
            {kTagUsbLocation, ulong(6)},
            {kTagLocationNumber, slong(1)},
            {kTagLocationText, text(u"")}};
}

template <size_t N> ULONG pick(const ULONG (&tags)[N], int i) { return tags[size_t(i) % N]; }

// One operation, on the module's bag and on the floor, repeated kOperationsPerSample times.
struct Operation {
    void (*onBag)(IkxSysPropertyBag4 &bag, int i);
    void (*onMap)(MapBag &map, int i);
};

const Operation kSetULong{
    [](IkxSysPropertyBag4 &bag, int i) { bag.SetULong(pick(kULongTags, i), ULONG(i)); },
    [](MapBag &map, int i) { map.setULong(pick(kULongTags, i), ULONG(i)); }};

const Operation kGetULong{
    [](IkxSysPropertyBag4 &bag, int i) {
        ULONG value = 0;
        bag.GetULong(pick(kULongTags, i), &value);
        benchmark::DoNotOptimize(value);
    },
    [](MapBag &map, int i) {
        ULONG value = 0;
        map.getULong(pick(kULongTags, i), &value);
        benchmark::DoNotOptimize(value);
    }};

const Operation kSetString{
    [](IkxSysPropertyBag4 &bag, int i) { bag.SetString(pick(kTextTags, i), i % 2 ? kProductText : kOtherProductText); },
    [](MapBag &map, int i) { map.setString(pick(kTextTags, i), i % 2 ? kProductText : kOtherProductText); }};

const Operation kGetString{
    [](IkxSysPropertyBag4 &bag, int i) {
        BSTR text = nullptr;
        bag.GetString(pick(kTextTags, i), &text);
        benchmark::DoNotOptimize(text);
        SysFreeString(text);
    },
    [](MapBag &map, int i) {
        BSTR text = nullptr;
        map.getString(pick(kTextTags, i), &text);
        benchmark::DoNotOptimize(text);
        SysFreeString(text);
    }};

// Both walk the whole snapshot, as a host listing the tags does.
const Operation kEnumTags{
    [](IkxSysPropertyBag4 &bag, int) {
        zu::com::CZUComPtr<IkxSysEnumPropertyTag> tags;
        bag.EnumTags(tags.receive());
        ULONG all[32];
        ULONG fetched = 0;
        tags->Next(32, all, &fetched);
        benchmark::DoNotOptimize(fetched != 0 ? all[fetched - 1] : 0);
    },
    [](MapBag &map, int) {
        const auto tags = map.tags();
        ULONG last = 0;
        for (ULONG tag : *tags)
            last = tag;
        benchmark::DoNotOptimize(last);
    }};

const Operation kClone{
    [](IkxSysPropertyBag4 &bag, int) {
        zu::com::CZUComPtr<IkxSysPropertyBag> copy;
        bag.Clone(copy.receive());
        benchmark::DoNotOptimize(copy.get());
    },
    [](MapBag &map, int) {
        auto copy = map.clone();
        benchmark::DoNotOptimize(copy.get());
    }};

void BagOperation(benchmark::State &state, const Operation &operation, double target) {
    const BagContents report = deviceReport();
    auto bag = zu::com::CZUComPtr<IkxSysPropertyBag4>::attach(zu::propertybag::createBag());
    writeContents(*bag.get(), report);
    MapBag map;
    map.fill(report);
    benchmark::DoNotOptimize(map);
    for (auto _ : state) {
        const SideBySide measured = measureSideBySide(
            kRounds,
            [&] {
                return secondsOf([&] {
                    for (int i = 0; i < kOperationsPerSample; ++i)
                        operation.onBag(*bag.get(), i);
                });
            },
            [&] {
                return secondsOf([&] {
                    for (int i = 0; i < kOperationsPerSample; ++i)
                        operation.onMap(map, i);
                });
            });
        reportGoal(state, measured, target);
    }
}

} // namespace

[[maybe_unused]] const bool registered = [] {
    struct Goal {
        const char *name;
        const Operation *operation;
        double target;
    };
    const Goal goals[] = {{"bag/SetULong", &kSetULong, kTarget},         {"bag/GetULong", &kGetULong, kTarget},
                          {"bag/SetString", &kSetString, kSetStringTarget}, {"bag/GetString", &kGetString, kTarget},
                          {"bag/EnumTags", &kEnumTags, kTarget},         {"bag/Clone", &kClone, kTarget}};
    for (const Goal &goal : goals)
        asGoal(benchmark::RegisterBenchmark(goal.name, BagOperation, *goal.operation, goal.target));
    return true;
}();

} // namespace bench
