// Bag operations on a PCI board's bag of 19 tags against the least structure that gives the same
// answers (floor/FlatBag.h: one sorted flat array of tags, types, values and change marks behind
// one platform lock, texts as system strings), doing the same work operation by operation:
// SetULong, GetULong and GetString at most 1.3 times the floor, SetString at most 1.5 (both
// rewrite a system string, the bag's boundary and lock cost more beside so small a write);
// filling a new bag with the 19 setter calls of a report and releasing it at most 1.3 times
// making, filling and deleting a flat array. EnumTags against one object holding a reference
// count, the number of tags and the tags, walked; Clone against one block copy of the array plus
// a string of its own per text: each at most 1.5. Floors and bag alike take their memory from
// the runtime's allocator.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <utility>

#include "com/CZUComPtr.h"
#include "floor/FlatBag.h"
#include "propertybag/CkxDynamicPropertyBag.h"
#include "support/BagContents.h"
#include "support/GoalReport.h"
#include "support/SideBySide.h"

namespace bench {
namespace {

constexpr double kTarget = 1.3;
constexpr double kSetStringTarget = 1.5;
constexpr double kCopyTarget = 1.5;
constexpr int kRounds = 21;
constexpr int kOperationsPerSample = 16000;
constexpr int kFillsPerSample = 1600;

const WCHAR kProductText[] = u"PCI multifunction board";
const WCHAR kOtherProductText[] = u"PCI multifunction board, rev B";
constexpr ULONG kULongTags[] = {kTagBusClass, kTagVendorId, kTagProductId, kTagPciLocationA, kTagPciLocationB,
                                kTagPciLocationC};
constexpr ULONG kTextTags[] = {kTagVendorName, kTagProductName, kTagSerialNumber, kTagItemName, kTagNodeName,
                               kTagLocationText};

// The 19 tags of a PCI board's report, with their types, in the translation's order.
BagContents pciBoardReport() {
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
            {kTagVendorId, ulong(0x1D7A)},
            {kTagProductId, ulong(0x7400)},
            {kTagBusClass, ulong(1)},
            {kTagPciLocationA, ulong(3)},
            {kTagPciLocationB, ulong(4)},
            {kTagPciLocationC, ulong(5)},
            {kTagLocationNumber, slong(1)},
            {kTagLocationText, text(u"")}};
}

// Writes each value with the flat array's setter of its type.
struct FlatWriter {
    FlatBag &bag;
    ULONG tag;
    void operator()(bool v) const { bag.setBool(tag, v ? TRUE : FALSE); }
    void operator()(LONG v) const { bag.setLong(tag, v); }
    void operator()(ULONG v) const { bag.setULong(tag, v); }
    void operator()(double) const {}
    void operator()(const GUID &v) const { bag.setGuid(tag, v); }
    void operator()(const WideText &v) const { bag.setString(tag, v.c_str()); }
    void operator()(const kxSysAttrTimestampUTC &) const {}
};

void fillFlat(FlatBag &bag, const BagContents &contents) {
    for (const TaggedValue &entry : contents)
        std::visit(FlatWriter{bag, entry.tag}, entry.value);
}

template <size_t N> ULONG pick(const ULONG (&tags)[N], int i) { return tags[size_t(i) % N]; }

// One operation, on the module's bag and on the floor, repeated kOperationsPerSample times.
struct Operation {
    void (*onBag)(IkxSysPropertyBag4 &bag, int i);
    void (*onMap)(FlatBag &map, int i);
};

const Operation kSetULong{
    [](IkxSysPropertyBag4 &bag, int i) { bag.SetULong(pick(kULongTags, i), ULONG(i)); },
    [](FlatBag &map, int i) { map.setULong(pick(kULongTags, i), ULONG(i)); }};

const Operation kGetULong{
    [](IkxSysPropertyBag4 &bag, int i) {
        ULONG value = 0;
        bag.GetULong(pick(kULongTags, i), &value);
        benchmark::DoNotOptimize(value);
    },
    [](FlatBag &map, int i) {
        ULONG value = 0;
        map.getULong(pick(kULongTags, i), &value);
        benchmark::DoNotOptimize(value);
    }};

const Operation kSetString{
    [](IkxSysPropertyBag4 &bag, int i) { bag.SetString(pick(kTextTags, i), i % 2 ? kProductText : kOtherProductText); },
    [](FlatBag &map, int i) { map.setString(pick(kTextTags, i), i % 2 ? kProductText : kOtherProductText); }};

const Operation kGetString{
    [](IkxSysPropertyBag4 &bag, int i) {
        BSTR text = nullptr;
        bag.GetString(pick(kTextTags, i), &text);
        benchmark::DoNotOptimize(text);
        SysFreeString(text);
    },
    [](FlatBag &map, int i) {
        BSTR text = nullptr;
        map.getString(pick(kTextTags, i), &text);
        benchmark::DoNotOptimize(text);
        SysFreeString(text);
    }};

// Both walk the whole snapshot, as a host listing the tags does.
const Operation kEnumTags{
    [](IkxSysPropertyBag4 &bag, int) {
        zu::com::CZUComPtr<IkxSysEnumPropertyTag> tags;
        bag.EnumTags(tags.put());
        ULONG all[32];
        ULONG fetched = 0;
        tags->Next(32, all, &fetched);
        benchmark::DoNotOptimize(fetched != 0 ? all[fetched - 1] : 0);
    },
    [](FlatBag &map, int) {
        FlatBag::TagSnapshot *tags = map.snapshot();
        ULONG last = 0;
        for (ULONG i = 0; i < tags->count; ++i)
            last = tags->tags[i];
        tags->release();
        benchmark::DoNotOptimize(last);
    }};

const Operation kClone{
    [](IkxSysPropertyBag4 &bag, int) {
        zu::com::CZUComPtr<IkxSysPropertyBag> copy;
        bag.Clone(copy.put());
        benchmark::DoNotOptimize(copy.get());
    },
    [](FlatBag &map, int) {
        FlatBag *copy = map.clone();
        benchmark::DoNotOptimize(copy);
        delete copy;
    }};

void BagOperation(benchmark::State &state, const Operation &operation, double target) {
    const BagContents report = pciBoardReport();
    auto bag = zu::com::CZUComPtr<IkxSysPropertyBag4>::attach(zu::propertybag::createBag());
    writeContents(*bag.get(), report);
    FlatBag map;
    fillFlat(map, report);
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
        reportGoal(state, measured, target, kOperationsPerSample);
    }
}

void BagFill(benchmark::State &state) {
    const BagContents report = pciBoardReport();
    for (auto _ : state) {
        const SideBySide measured = measureSideBySide(
            kRounds,
            [&] {
                return secondsOf([&] {
                    for (int i = 0; i < kFillsPerSample; ++i) {
                        auto bag = zu::com::CZUComPtr<IkxSysPropertyBag4>::attach(zu::propertybag::createBag());
                        writeContents(*bag.get(), report);
                    }
                });
            },
            [&] {
                return secondsOf([&] {
                    for (int i = 0; i < kFillsPerSample; ++i) {
                        FlatBag flat;
                        fillFlat(flat, report);
                    }
                });
            });
        reportGoal(state, measured, kTarget, kFillsPerSample);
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
                          {"bag/EnumTags", &kEnumTags, kCopyTarget},     {"bag/Clone", &kClone, kCopyTarget}};
    for (const Goal &goal : goals)
        asGoal(benchmark::RegisterBenchmark(goal.name, BagOperation, *goal.operation, goal.target));
    asGoal(benchmark::RegisterBenchmark("bag/fill", BagFill));
    return true;
}();

} // namespace bench
