// Memory the module holds, measured from outside. Per listed device: the C library's bytes in use
// before and after Start with 100,000 devices present, over the devices listed; goal at most 32
// (the least is a node pointer and an identifier with an index by identifier: 16 to 20 bytes).
// Per bag of a PCI board's 19 properties: the bytes of the runtime blocks it holds, goal at most
// 600 on 64-bit, and their number, goal at most 2 (the object with its lock, and one block for
// tags, types, values and change marks); its system strings, each counted with its length prefix
// and terminator, are printed beside.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdint>
#include <string>

#include "com/CZUComPtr.h"
#include "devices/ItemName.h"
#include "expert/ExpertFactory.h"
#include "kxsys/kxSysInterfaces.h"
#include "support/GoalReport.h"
#include "support/ListedCount.h"
#include "support/Require.h"
#include "support/SimDevices.h"
#include "support/StartedExpert.h"
#include "vornSim.h"

namespace bench {
namespace {

constexpr double kBytesPerDeviceTarget = 32.0;
constexpr double kBytesPerBagTarget = sizeof(void *) == 8 ? 600.0 : 400.0;
constexpr double kBlocksPerBagTarget = 2.0;
constexpr uint32_t kDevices = 100000;
constexpr uint32_t kPciBoardIndex = 0;
constexpr ULONG kPciBoardTags = 19;

size_t heapBytesInUse() { return mallinfo2().uordblks; }

void MemoryPerListedDevice(benchmark::State &state) {
    loadDevices(kDevices);
    for (auto _ : state) {
        zu::com::CZUComPtr<IkxSysExpert> expert;
        require(zu::expert::createGatedExpert(expert.put()) == S_OK, "the expert cannot be made");
        vornSimWaitIdle();
        const size_t heapBefore = heapBytesInUse();
        const uint32_t runtimeBefore = vornSimLiveBytes();
        require(expert->Start() == S_OK, "the expert does not start");
        vornSimWaitIdle();
        const size_t heapAfter = heapBytesInUse();
        const uint32_t runtimeAfter = vornSimLiveBytes();
        const uint32_t listed = listedCount(*expert.get());
        expert->Stop();
        const double perDevice = listed != 0 ? double(heapAfter - heapBefore) / listed : 0.0;
        reportValueGoal(state, perDevice, kBytesPerDeviceTarget, listed == kDevices);
        const double runtimePerDevice = listed != 0 ? double(runtimeAfter - runtimeBefore) / listed : 0.0;
        state.SetLabel("bytes, " + std::to_string(int(runtimePerDevice + 0.5)) + " of them in runtime blocks");
    }
}

// What the bag's strings take: each a length prefix, its units and a terminator.
size_t stringBytes(IkxSysPropertyBag &bag) {
    zu::com::CZUComPtr<IkxSysEnumPropertyTag> tags;
    require(bag.EnumTags(tags.put()) == S_OK, "the bag is empty");
    size_t bytes = 0;
    ULONG tag = 0, fetched = 0, count = 0;
    while (tags->Next(1, &tag, &fetched) == S_OK && fetched == 1) {
        ++count;
        BSTR text = nullptr;
        if (bag.GetString(tag, &text) == S_OK && text != nullptr)
            bytes += sizeof(uint32_t) + SysStringByteLen(text) + sizeof(WCHAR);
        SysFreeString(text);
    }
    require(count == kPciBoardTags, "the PCI board's bag does not hold its 19 properties");
    return bytes;
}

void MemoryPerPciBag(benchmark::State &state) {
    loadDevices(kDevices);
    StartedExpert expert;
    const std::basic_string<WCHAR> name = [] {
        const zu::devices::ItemNameUnits units = zu::devices::itemNameUnits(deviceIdentifier(kPciBoardIndex));
        return std::basic_string<WCHAR>(units.c_str());
    }();
    for (auto _ : state) {
        const uint32_t runtimeBefore = vornSimLiveBytes(), blocksBefore = vornSimLiveBlocks();
        zu::com::CZUComPtr<IkxSysPropertyBag> bag;
        require(expert->GetItemProperties(name.c_str(), bag.put()) == S_OK, "no bag for the PCI board");
        const uint32_t runtimeBytes = vornSimLiveBytes() - runtimeBefore;
        const uint32_t blocks = vornSimLiveBlocks() - blocksBefore;
        const size_t strings = stringBytes(*bag.get());
        reportValueGoal(state, runtimeBytes, kBytesPerBagTarget);
        state.SetLabel("bytes in " + std::to_string(blocks) + " runtime blocks, and " + std::to_string(strings) +
                       " in system strings");
    }
}

void MemoryBlocksPerPciBag(benchmark::State &state) {
    loadDevices(kDevices);
    StartedExpert expert;
    const zu::devices::ItemNameUnits name = zu::devices::itemNameUnits(deviceIdentifier(kPciBoardIndex));
    for (auto _ : state) {
        const uint32_t blocksBefore = vornSimLiveBlocks();
        zu::com::CZUComPtr<IkxSysPropertyBag> bag;
        require(expert->GetItemProperties(name.c_str(), bag.put()) == S_OK, "no bag for the PCI board");
        reportValueGoal(state, vornSimLiveBlocks() - blocksBefore, kBlocksPerBagTarget);
    }
}

} // namespace

BENCHMARK(MemoryPerListedDevice)->Iterations(1)->Name("memory/per_listed_device");
BENCHMARK(MemoryPerPciBag)->Iterations(1)->Name("memory/per_pci_bag");
BENCHMARK(MemoryBlocksPerPciBag)->Iterations(1)->Name("memory/blocks_per_pci_bag");

} // namespace bench
