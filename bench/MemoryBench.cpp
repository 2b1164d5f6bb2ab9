// Memory the module holds, measured from outside. Per listed device: the C library's bytes in use
// before and after Start with 100,000 devices present, over the devices listed; goal at most 96.
// Per bag of a PCI board's 19 properties, printed: the runtime blocks it holds and its system
// strings, each string counted with its length prefix and terminator.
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

constexpr double kBytesPerDeviceTarget = 96.0;
constexpr uint32_t kDevices = 100000;
constexpr uint32_t kPciBoardIndex = 0;
constexpr ULONG kPciBoardTags = 19;

size_t heapBytesInUse() { return mallinfo2().uordblks; }

void MemoryPerListedDevice(benchmark::State &state) {
    loadDevices(kDevices);
    for (auto _ : state) {
        zu::com::CZUComPtr<IkxSysExpert> expert;
        require(zu::expert::createGatedExpert(expert.receive()) == S_OK, "the expert cannot be made");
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
    require(bag.EnumTags(tags.receive()) == S_OK, "the bag is empty");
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
        const uint32_t runtimeBefore = vornSimLiveBytes();
        zu::com::CZUComPtr<IkxSysPropertyBag> bag;
        require(expert->GetItemProperties(name.c_str(), bag.receive()) == S_OK, "no bag for the PCI board");
        const uint32_t runtimeBytes = vornSimLiveBytes() - runtimeBefore;
        const size_t strings = stringBytes(*bag.get());
        const std::string unit = "bytes (" + std::to_string(runtimeBytes) + " in runtime blocks, " +
                                 std::to_string(strings) + " in system strings)";
        reportValue(state, double(runtimeBytes + strings), unit.c_str());
    }
}

} // namespace

BENCHMARK(MemoryPerListedDevice)->Iterations(1)->Name("memory/per_listed_device");
BENCHMARK(MemoryPerPciBag)->Iterations(1)->Name("memory/per_pci_bag");

} // namespace bench
