// The simulated device tree: the present devices, the registered observers, and the
// announcements of every change, delivered in order on the dispatcher thread.
#pragma once

#include "vorn/DeviceTree.h"
#include "vorn/Registration.h"
#include "tree/Dispatcher.h"
#include "tree/ObserverRegistration.h"
#include "tree/SimDeviceNode.h"

#include <memory>
#include <mutex>
#include <vector>

namespace vornsim {

class SimDeviceTree final : public vorn::DeviceTree {
public:
    SimDeviceTree();
    SimDeviceTree(const SimDeviceTree &) = delete;
    SimDeviceTree &operator=(const SimDeviceTree &) = delete;

    void registerObservers(vorn::RegistrationList *list, int32_t *status) override;
    void unregisterObservers(vorn::RegistrationList *list, int32_t *status) override;

    uint32_t insert(DeviceDescription description); // the new device's handle
    bool remove(uint32_t handle);
    bool announce(uint32_t handle, AnnouncementKind kind);
    // Makes the present set equal to `devices`: entries already present (same identity) stay.
    void replaceAll(std::vector<DeviceDescription> devices);
    void removeAll();

    uint32_t observerCount() const;
    void refuseObservers(bool refuse);
    void waitIdle() { dispatcher_.waitIdle(); }
    void stop() { dispatcher_.stop(); }

private:
    struct Device {
        uint32_t handle;
        std::unique_ptr<SimDeviceNode> node;
    };
    using Registrations = std::vector<std::shared_ptr<ObserverRegistration>>;

    void registerListed(const vorn::RegistrationList &list);
    void deliver(Announcement &announcement);
    // The following run with mutex_ held.
    uint32_t insertLocked(DeviceDescription description);
    void removeAtLocked(size_t index);
    void removeUnkeptLocked(const std::vector<bool> &stays);
    void postLocked(AnnouncementKind kind, SimDeviceNode *node, std::unique_ptr<SimDeviceNode> retired = {});
    Device *findLocked(uint32_t handle);

    mutable std::mutex mutex_;
    std::vector<Device> devices_; // oldest insertion first
    Registrations observers_;
    uint64_t nextSequence_ = 1;
    uint32_t nextHandle_ = 1;
    bool refuseObservers_ = false;
    Dispatcher dispatcher_; // last: its thread stops before the rest is gone
};

} // namespace vornsim
