// The tree's present nodes by identifier, kept by an observer pair that does nothing else: how
// the benchmarks hand a floor the very nodes the module reads.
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

class NodeDirectory {
public:
    // Returns when the tree has announced every present device.
    explicit NodeDirectory(iDeviceTree &tree) : tree_(tree) {
        // Registration belongs in the constructor's body: by then the map, the mutex, the
        // observers and the list are built, and notify needs them as soon as the tree announces
        // its present devices.
        int32_t status = 0;
        tree.registerObservers(&list_, &status);
        require(status >= 0, "the tree refused the directory's observers");
    }
    NodeDirectory(const NodeDirectory &) = delete;
    NodeDirectory &operator=(const NodeDirectory &) = delete;
    // Runs before the members are destroyed, while the list and the observers it leads to still
    // exist. The tree must therefore outlive the directory.
    ~NodeDirectory() { tree_.unregisterObservers(&list_, nullptr); }

    // Gives null for an unknown identifier. The lock covers the lookup, not the caller's later use
    // of the node.
    iDeviceNode *find(uint32_t identifier) const {
        std::lock_guard<std::mutex> guard(mutex_);
        const auto found = nodes_.find(identifier);
        return found != nodes_.end() ? found->second : nullptr;
    }

private:
    template <bool kInsertion, class Base> class Observer final : public Base {
    public:
        explicit Observer(NodeDirectory &owner) : owner_(owner) {}
        void notify(iDeviceNode *node) override {
            const uint32_t identifier = zu::devices::valueOf(*node, zu::devices::value::kIdentifier);
            std::lock_guard<std::mutex> guard(owner_.mutex_);
            // Assignment lets the latest announcement win: if an identifier is announced again
            // with another node, find returns the newer one.
            if (kInsertion)
                owner_.nodes_[identifier] = node;
            else
                owner_.nodes_.erase(identifier);
        }

    private:
        NodeDirectory &owner_;
    };

    // Held by reference, since the destructor needs it to unregister.
    iDeviceTree &tree_;
    mutable std::mutex mutex_;
    std::unordered_map<uint32_t, iDeviceNode *> nodes_;
    Observer<true, iDevObserverDeviceInserted> insertion_{*this};
    Observer<false, iDevObserverDeviceRemoved> removal_{*this};
    tObserverRegistration insertionRecord_{kRegistrationKindInsertion, 1, 0, 0xFFFFFFFFu, &insertion_};
    tObserverRegistration removalRecord_{kRegistrationKindRemoval, 1, 0, 0xFFFFFFFFu, &removal_};
    tObserverRegistration *records_[2] = {&insertionRecord_, &removalRecord_};
    tRegistrationList list_{0, 2, 2, records_};
};

} // namespace bench
