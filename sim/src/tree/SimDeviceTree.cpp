/*
 * Holds the present devices and the registered observers, and turns each change into a numbered
 * announcement that the dispatcher delivers later. Changes and their numbers are made under
 * mutex_, so queue order is sequence order. Observers are called with mutex_ released and the
 * delivery lock held, which lets them call back into the tree. Code that holds both locks takes
 * the delivery lock first; the opposite order could deadlock with a delivery. A removed node moves
 * into its announcement and so outlives its place in the list.
 */
#include "tree/SimDeviceTree.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace vornsim {
namespace {

constexpr int32_t kStatusRefused = -1;

void setFailed(int32_t *status) {
    if (status != nullptr)
        *status = kStatusRefused;
}

// On false, kind is left unset and must not be read.
bool kindOf(uint32_t registrationKind, AnnouncementKind &kind) {
    if (registrationKind == vorn::kObserveInsertions)
        kind = AnnouncementKind::inserted;
    else if (registrationKind == vorn::kObserveRemovals)
        kind = AnnouncementKind::removed;
    else
        return false;
    return true;
}

void notifySafely(vorn::Observer *observer, SimDeviceNode *node) {
    try {
        vorn::notifyObserver(observer, node);
    } catch (...) {
        // An observer's failure is its own; the other observers still hear of the change.
    }
}

// An empty list may have a null entries pointer.
bool listUsable(const vorn::RegistrationList *list) {
    return list != nullptr && (list->count == 0 || list->entries != nullptr);
}

} // namespace

SimDeviceTree::SimDeviceTree() : dispatcher_([this](Announcement &a) { deliver(a); }) {}

void SimDeviceTree::registerObservers(vorn::RegistrationList *list, int32_t *status) {
    try {
        {
            // Released again before registerListed, which must take the delivery lock first and
            // then locks this non-recursive mutex itself.
            std::lock_guard<std::mutex> guard(mutex_);
            if (refuseObservers_ || !listUsable(list)) {
                setFailed(status);
                return;
            }
        }
        registerListed(*list);
    } catch (...) {
        setFailed(status);
    }
}

// The new insertion observers are shown the present devices here, on the caller's thread. The
// delivery lock keeps the dispatcher from delivering (and freeing nodes) meanwhile; the sequence
// number keeps it from delivering to them changes already contained in what they were shown.
void SimDeviceTree::registerListed(const vorn::RegistrationList &list) {
    std::lock_guard<std::recursive_mutex> delivering(dispatcher_.deliveryLock());
    Registrations insertionObservers;
    std::vector<SimDeviceNode *> present;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        for (uint32_t i = 0; i < list.count; ++i) {
            const vorn::RegistrationRecord *entry = list.entries[i];
            AnnouncementKind kind;
            // Unusable entries are skipped without touching the status; the rest of the list is
            // still registered.
            if (entry == nullptr || entry->observer == nullptr || !kindOf(entry->kind, kind))
                continue;
            // With nextSequence_ at 7, changes up to 6 are already reflected in devices_, and
            // deliver passes on only 7 and later to this observer.
            auto registration = std::make_shared<ObserverRegistration>(kind, entry->observer, nextSequence_);
            observers_.push_back(registration);
            if (kind == AnnouncementKind::inserted)
                insertionObservers.push_back(std::move(registration));
        }
        // The raw pointers outlast mutex_: a node removed meanwhile sits in its announcement,
        // which the dispatcher frees only under the delivery lock held here.
        for (const Device &device : devices_)
            present.push_back(device.node.get());
    }
    // Each active flag is read just before the call, because an earlier notification may have
    // unregistered that observer.
    for (SimDeviceNode *node : present)
        for (const auto &registration : insertionObservers)
            if (registration->active.load())
                notifySafely(registration->observer, node);
}

void SimDeviceTree::unregisterObservers(vorn::RegistrationList *list, int32_t *status) {
    if (!listUsable(list)) {
        setFailed(status);
        return;
    }
    {
        // The scope ends before the delivery lock is requested below, since deliver takes mutex_
        // while holding that lock.
        std::lock_guard<std::mutex> guard(mutex_);
        for (uint32_t i = 0; i < list->count; ++i) {
            const vorn::RegistrationRecord *entry = list->entries[i];
            if (entry == nullptr)
                continue;
            // Matches by observer alone and ignores the entry's kind, so one entry drops both
            // insertion and removal registrations of that observer. Clearing the flag is needed
            // besides erasing, because a running delivery may hold its own copy of the
            // registration.
            auto listed = [entry](const std::shared_ptr<ObserverRegistration> &r) {
                if (r->observer != entry->observer)
                    return false;
                r->active.store(false);
                return true;
            };
            observers_.erase(std::remove_if(observers_.begin(), observers_.end(), listed), observers_.end());
        }
    }
    // Waits for a delivery in progress; returns at once when called from within one.
    std::lock_guard<std::recursive_mutex> delivered(dispatcher_.deliveryLock());
}

void SimDeviceTree::deliver(Announcement &announcement) {
    // Copies of the shared pointers keep registrations alive if they are erased while the
    // notifications run without mutex_.
    Registrations targets;
    try {
        std::lock_guard<std::mutex> guard(mutex_);
        for (const auto &registration : observers_)
            if (registration->kind == announcement.kind && registration->firstSequence <= announcement.sequence)
                targets.push_back(registration);
    } catch (...) {
        return; // out of memory: this announcement is lost
    }
    for (const auto &registration : targets)
        if (registration->active.load())
            notifySafely(registration->observer, announcement.node);
}

uint32_t SimDeviceTree::insert(DeviceDescription description) {
    std::lock_guard<std::mutex> guard(mutex_);
    return insertLocked(std::move(description));
}

bool SimDeviceTree::remove(uint32_t handle) {
    std::lock_guard<std::mutex> guard(mutex_);
    for (size_t i = 0; i < devices_.size(); ++i) {
        if (devices_[i].handle == handle) {
            removeAtLocked(i);
            return true;
        }
    }
    return false;
}

// Posts a further announcement for a present device without changing the list. The raw pointer
// stays good until delivery, because a later removal queues behind it and frees the node only
// after its own turn.
bool SimDeviceTree::announce(uint32_t handle, AnnouncementKind kind) {
    std::lock_guard<std::mutex> guard(mutex_);
    Device *device = findLocked(handle);
    if (device == nullptr)
        return false;
    postLocked(kind, device->node.get());
    return true;
}

// Linear in both sizes: each present device is matched to the first unmatched new entry of the
// same identity through a table of the new entries' positions by identity.
void SimDeviceTree::replaceAll(std::vector<DeviceDescription> devices) {
    std::lock_guard<std::mutex> guard(mutex_);
    // next counts the positions already matched, so duplicates pair off one to one. With A, A, B
    // present and A, C wanted, the first A stays, the second A and B are removed, and C is
    // inserted.
    struct Unmatched {
        std::vector<size_t> positions; // ascending
        size_t next = 0;
    };
    std::unordered_map<std::string_view, Unmatched> byIdentity;
    for (size_t i = 0; i < devices.size(); ++i)
        byIdentity[devices[i].identity].positions.push_back(i);
    std::vector<bool> kept(devices.size(), false);
    std::vector<bool> stays(devices_.size(), false);
    for (size_t i = 0; i < devices_.size(); ++i) {
        const auto found = byIdentity.find(devices_[i].node->description().identity);
        if (found == byIdentity.end() || found->second.next == found->second.positions.size())
            continue;
        // A matched device keeps its handle and node and is not announced; the new entry is
        // discarded.
        kept[found->second.positions[found->second.next++]] = true;
        stays[i] = true;
    }
    byIdentity.clear(); // its keys point into the entries moved away below
    // Removals are posted before insertions, so observers hear of the departures first.
    removeUnkeptLocked(stays);
    for (size_t i = 0; i < devices.size(); ++i)
        if (!kept[i])
            insertLocked(std::move(devices[i]));
}

void SimDeviceTree::removeAll() {
    std::lock_guard<std::mutex> guard(mutex_);
    removeUnkeptLocked(std::vector<bool>(devices_.size(), false));
}

uint32_t SimDeviceTree::observerCount() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return uint32_t(observers_.size());
}

void SimDeviceTree::refuseObservers(bool refuse) {
    std::lock_guard<std::mutex> guard(mutex_);
    refuseObservers_ = refuse;
}

uint32_t SimDeviceTree::insertLocked(DeviceDescription description) {
    // Built before a handle is taken, so a failing constructor uses up no number.
    auto node = std::make_unique<SimDeviceNode>(std::move(description));
    const uint32_t handle = nextHandle_++;
    // 0 is skipped on wrap-around, as vornSimInsertDevice answers 0 for failure: after 0xFFFFFFFF
    // comes 1.
    if (nextHandle_ == 0)
        nextHandle_ = 1;
    SimDeviceNode *raw = node.get();
    devices_.push_back(Device{handle, std::move(node)});
    postLocked(AnnouncementKind::inserted, raw);
    return handle;
}

void SimDeviceTree::removeAtLocked(size_t index) {
    std::unique_ptr<SimDeviceNode> node = std::move(devices_[index].node);
    devices_.erase(devices_.begin() + std::ptrdiff_t(index));
    // Read on its own line because the order in which arguments are evaluated is not fixed, and
    // node is empty once moved from.
    SimDeviceNode *raw = node.get();
    postLocked(AnnouncementKind::removed, raw, std::move(node));
}

void SimDeviceTree::postLocked(AnnouncementKind kind, SimDeviceNode *node, std::unique_ptr<SimDeviceNode> retired) {
    dispatcher_.post(Announcement{nextSequence_++, kind, node, std::move(retired)});
}

// Removes, oldest first, every device whose flag is clear, announcing each; the others keep
// their order. One pass: the survivors are moved down over the gaps.
void SimDeviceTree::removeUnkeptLocked(const std::vector<bool> &stays) {
    // Slots below write hold survivors; those from write up to read have been emptied or moved
    // down. For the flags 1, 0, 1 the second device is announced, the third moves to slot 1, and
    // the tail is erased from slot 2.
    size_t write = 0;
    size_t read = 0;
    try {
        for (; read < devices_.size(); ++read) {
            if (stays[read]) {
                if (write != read)
                    devices_[write] = std::move(devices_[read]);
                ++write;
                continue;
            }
            std::unique_ptr<SimDeviceNode> node = std::move(devices_[read].node);
            SimDeviceNode *raw = node.get();
            postLocked(AnnouncementKind::removed, raw, std::move(node));
        }
    } catch (...) {
        // The device being removed is gone unannounced; the rest stay present.
        for (++read; read < devices_.size(); ++read)
            devices_[write++] = std::move(devices_[read]);
        // Trims the emptied slots here too, because findLocked's callers and registerListed rely
        // on every listed device having a node.
        devices_.erase(devices_.begin() + std::ptrdiff_t(write), devices_.end());
        // Passed on so that replaceAll inserts nothing after an incomplete removal.
        throw;
    }
    devices_.erase(devices_.begin() + std::ptrdiff_t(write), devices_.end());
}

// The pointer is into devices_, so it is good only while mutex_ is held and the list is unchanged.
SimDeviceTree::Device *SimDeviceTree::findLocked(uint32_t handle) {
    for (Device &device : devices_)
        if (device.handle == handle)
            return &device;
    return nullptr;
}

} // namespace vornsim
