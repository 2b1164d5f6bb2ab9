// Device descriptions into the simulated runtime, one device or a whole file, with a started
// expert listening: whatever the runtime takes, the expert lists, translates and lets go of.
#include <string>

#include "com/CZUComPtr.h"
#include "com/LiveObjects.h"
#include "expert/ExpertFactory.h"
#include "vornSim.h"

namespace {

using zu::com::CZUComPtr;

void require(bool condition, const char *what) {
    if (!condition) {
        __builtin_printf("device fault: %s\n", what);
        __builtin_trap();
    }
}

// Looks up each name the expert lists and requires that it translates. This holds only while the
// tree is at rest, so callers wait for idle first; a device leaving between the listing and the
// look-up would count as a fault.
void translateEveryListedDevice(IkxSysExpert *expert) {
    CZUComPtr<IkxSysEnumStringList> names;
    if (expert->EnumItemNames(names.put()) != S_OK)
        return;
    for (;;) {
        BSTR name = nullptr;
        if (names->Next(1, &name, nullptr) != S_OK)
            break;
        CZUComPtr<IkxSysPropertyBag> bag;
        require(expert->GetItemProperties(name, bag.put()) == S_OK, "a listed device translates");
        SysFreeString(name);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    // The first byte chooses the way in and the rest is the description. It is passed on as a C
    // string, so a zero byte inside ends it early.
    const bool wholeFile = data[0] % 2 == 0;
    const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    const uint32_t blocksBefore = vornSimLiveBlocks();
    const uint32_t objectsBefore = zu::com::liveObjectCount();
    {
        CZUComPtr<IkxSysExpert> expert;
        require(zu::expert::createGatedExpert(expert.put()) == S_OK, "expert");
        require(expert->Start() == S_OK, "Start");
        if (wholeFile) {
            const int loaded = vornSimLoadDevices(text.c_str());
            require(loaded == 0 || loaded == -1, "load answer");
        } else {
            const uint32_t handle = vornSimInsertDevice(text.c_str());
            vornSimWaitIdle();
            translateEveryListedDevice(expert.get());
            // A handle of 0 means that nothing was inserted, so there is nothing to remove.
            if (handle != 0)
                require(vornSimRemoveDevice(handle) == 0, "remove what was inserted");
        }
        // Lets the load or the removal reach the expert before the second listing.
        vornSimWaitIdle();
        translateEveryListedDevice(expert.get());
        require(expert->Stop() == S_OK, "Stop");
    }
    // The expert is stopped and released by now. The reset then drops devices still in the tree,
    // such as those of a whole file, which would otherwise show up in the block count.
    vornSimReset();
    vornSimWaitIdle();
    require(vornSimLiveBlocks() == blocksBefore, "runtime blocks given back");
    require(zu::com::liveObjectCount() == objectsBefore, "objects given back");
    return 0;
}
