// The device-tree side of the expert: its two observers, what they do with each insertion and
// removal (the reporting rule, the inventory, a change for the notifier), whether they are
// registered with the device tree, and what unregistering them takes: Start makes the registration records and the list handed to the tree, and keeps them
// until Stop has used them, so that Stop (and the expert's release) allocates nothing and cannot
// fail. A stopped expert tracks nothing: Stop empties the inventory, since the tree frees the
// nodes of devices that leave while nobody is told; it is emptied before the observers go, and
// takes no insertion from then on, so that no host query meets a node freed meanwhile.
//
// A Start that fails tells the sink nothing: the changes noted while it runs reach the notifier's
// sink only once it succeeded. Lock order: see brindle/LockOrder.h.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include <winapi.h>

#include "brindle/CzuCS.h"
#include "devices/NodeText.h"
#include "expert/DeviceObservers.h"
#include "expert/RegistrationList.h"
#include "runtime/tObserverRegistration.h"

class iDeviceNode;
class iDeviceTree;

namespace zu::devices {
class DeviceInventory;
}

namespace zu::expert {

class ChangeNotifier;

class DeviceTracking {
public:
    // Throws std::bad_alloc when the lock cannot be made. Registers nothing.
    DeviceTracking(zu::devices::DeviceInventory &inventory, ChangeNotifier &notifier);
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

    // What the tree is handed, as it calls them (slot 0).
    iDevObserver &insertionObserver() noexcept { return insertionObserver_; }
    iDevObserver &removalObserver() noexcept { return removalObserver_; }

private:
    friend class ::tDevObserverDeviceInserted;
    friend class ::tDevObserverDeviceRemoved;

    // On the tree's threads: nothing may escape them. They take the inventory lock, then the
    // queue lock (brindle/LockOrder.h).
    void onDeviceInserted(iDeviceNode *node) noexcept;
    void onDeviceRemoved(iDeviceNode *node) noexcept;

    HRESULT registerWithTree() noexcept;
    void unregister() noexcept;
    void admitInsertions(bool admit) noexcept;

    zu::devices::DeviceInventory &inventory_;
    ChangeNotifier &notifier_;
    tDevObserverDeviceInserted insertionObserver_{*this};
    tDevObserverDeviceRemoved removalObserver_{*this};
    tObserverRegistration insertion_;
    tObserverRegistration removal_;
    Brindle::CzuCS lock_; // serialises start and stop
    // Set while started: the tree the observers are registered with and the list they went in.
    iDeviceTree *tree_ = nullptr;
    std::optional<RegistrationList> list_;
    // Devices the insertion observer was told of but could not list (out of memory).
    std::atomic<uint32_t> unlisted_{0};
    // Whether a device the insertion observer is told of is to be listed (from the start of
    // Start until Stop begins); guarded by the inventory lock.
    bool admitsInsertions_ = false;
    // The text the insertion observer reads vendor texts into, guarded by the inventory lock.
    // Its buffer is made by the first read after Start and given back when Stop begins.
    zu::devices::NodeText vendorText_{zu::devices::NodeText::NoBufferYet{}};
};

} // namespace zu::expert
