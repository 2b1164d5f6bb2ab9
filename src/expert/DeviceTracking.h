// Whether the expert's observers are registered with the device tree, and what unregistering them
// takes: Start makes the registration records and the list handed to the tree, and keeps them
// until Stop has used them, so that Stop (and the expert's release) allocates nothing and cannot
// fail. A stopped expert tracks nothing: Stop empties the inventory, since the tree frees the
// nodes of devices that leave while nobody is told; it is emptied before the observers go, and
// takes no insertion from then on, so that no host query meets a node freed meanwhile.
//
// Lock order: the tracking lock, then whatever the tree takes, then the inventory lock (the tree
// announces the present devices on the registering thread). The observers never take the
// tracking lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include <winapi.h>

#include "brindle/CzuCS.h"
#include "devices/NodeText.h"
#include "expert/RegistrationList.h"
#include "runtime/tObserverRegistration.h"

class iDeviceTree;
class iDevObserver;

namespace zu::devices {
class DeviceInventory;
}

namespace zu::expert {

class DeviceTracking {
public:
    // Throws std::bad_alloc when the lock cannot be made. Registers nothing.
    DeviceTracking(zu::devices::DeviceInventory &inventory, iDevObserver &insertion, iDevObserver &removal);
    DeviceTracking(const DeviceTracking &) = delete;
    DeviceTracking &operator=(const DeviceTracking &) = delete;
    ~DeviceTracking(); // stops

    // S_OK when the observers are registered (also when they were already), with every present
    // device listed once; E_FAIL when the tree refuses them; E_OUTOFMEMORY when the list cannot
    // be made or a present device could not be listed. A failure leaves nothing registered and
    // nothing listed.
    HRESULT start() noexcept;
    // Unregisters the observers (if registered) and empties the inventory.
    void stop() noexcept;

    // For the insertion observer, with the inventory lock held: whether a device it is told of
    // is to be listed (from the start of Start until Stop begins).
    bool admitsInsertions() const noexcept { return admitsInsertions_; }
    // For the insertion observer, with the inventory lock held: the text it reads vendor texts
    // into. Its buffer is made by the first read after Start and given back when Stop begins.
    zu::devices::NodeText &vendorText() noexcept { return vendorText_; }
    // From the insertion observer: a device it was told of could not be listed.
    void noteUnlisted() noexcept { unlisted_.fetch_add(1); }

private:
    void unregister() noexcept;
    void admitInsertions(bool admit) noexcept;

    zu::devices::DeviceInventory &inventory_;
    tObserverRegistration insertion_;
    tObserverRegistration removal_;
    Brindle::CzuCS lock_; // serialises start and stop
    // Set while started: the tree the observers are registered with and the list they went in.
    iDeviceTree *tree_ = nullptr;
    std::optional<RegistrationList> list_;
    std::atomic<uint32_t> unlisted_{0};
    bool admitsInsertions_ = false; // guarded by the inventory lock
    zu::devices::NodeText vendorText_{zu::devices::NodeText::NoBufferYet{}}; // guarded by the inventory lock
};

} // namespace zu::expert
