// The floor for taking in the device tree's announcements: an insertion and a removal observer
// that keep each announced node under its identifier in a std::unordered_map under a std::mutex,
// and nothing else.
#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "devices/NodeAttributes.h"
#include "runtime/iDevObserver.h"
#include "runtime/iDeviceTree.h"
#include "runtime/tObserverRegistration.h"
#include "support/Require.h"

namespace bench {

class MapObserver {
public:
    MapObserver() = default;
    MapObserver(const MapObserver &) = delete;
    MapObserver &operator=(const MapObserver &) = delete;
    // The tree was given pointers into this object, so they are withdrawn before the members are
    // destroyed.
    ~MapObserver() {
        if (registered_)
            unregister();
    }

    // Returns when the tree has announced every present device.
    void registerWith(iDeviceTree &tree) {
        tree_ = &tree;
        int32_t status = 0;
        tree.registerObservers(&list_, &status);
        require(status >= 0, "the tree refused the floor's observers");
        // Set after the status check, because the destructor relies on it to decide whether there
        // is anything to unregister.
        registered_ = true;
    }
    void unregister() {
        tree_->unregisterObservers(&list_, nullptr);
        registered_ = false;
    }

    // Takes the lock that notify takes, so the count is not read in the middle of an insertion or
    // removal.
    size_t size() const {
        std::lock_guard<std::mutex> guard(mutex_);
        return nodes_.size();
    }

private:
    // One body serves both observer interfaces; kInsertion decides whether notify adds or erases.
    template <bool kInsertion, class Base> class Observer final : public Base {
    public:
        explicit Observer(MapObserver &owner) : owner_(owner) {}
        void notify(iDeviceNode *node) override {
            // Read before locking, so that the lock covers just the map operation.
            const uint32_t identifier = zu::devices::valueOf(*node, zu::devices::value::kIdentifier);
            std::lock_guard<std::mutex> guard(owner_.mutex_);
            // emplace leaves an existing entry alone: a second node announced under the same
            // identifier does not replace the first.
            if (kInsertion)
                owner_.nodes_.emplace(identifier, node);
            else
                owner_.nodes_.erase(identifier);
        }

    private:
        MapObserver &owner_;
    };

    mutable std::mutex mutex_;
    std::unordered_map<uint32_t, iDeviceNode *> nodes_;
    Observer<true, iDevObserverDeviceInserted> insertion_{*this};
    Observer<false, iDevObserverDeviceRemoved> removal_{*this};
    tObserverRegistration insertionRecord_{kRegistrationKindInsertion, 1, 0, 0xFFFFFFFFu, &insertion_};
    tObserverRegistration removalRecord_{kRegistrationKindRemoval, 1, 0, 0xFFFFFFFFu, &removal_};
    // The list points to this array, the array to the two records, and the records to the
    // observers. These addresses lie inside the object, which is one reason it cannot be copied.
    tObserverRegistration *records_[2] = {&insertionRecord_, &removalRecord_};
    tRegistrationList list_{0, 2, 2, records_};
    iDeviceTree *tree_ = nullptr;
    // Guards the use of tree_, which is null until registerWith, and keeps the destructor from
    // unregistering a second time.
    bool registered_ = false;
};

} // namespace bench
