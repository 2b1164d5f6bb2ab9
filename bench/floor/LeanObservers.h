// The floor's side of the device tree's announcements: an insertion observer that decides by the
// reporting rule's reads (FloorCheck.h shows they are the module's) and lists the device, and a
// removal observer that does nothing (no timed work removes a device). `Listed` is called with
// each listed identifier, under the listing's lock, for a floor that passes changes on.
#pragma once

#include <cstdint>

#include "floor/LeanListing.h"
#include "floor/LeanTranslation.h"
#include "runtime/iDevObserver.h"
#include "runtime/iDeviceTree.h"
#include "runtime/tObserverRegistration.h"
#include "support/Require.h"

namespace bench {

struct NothingMore {
    void operator()(uint32_t) const {}
};

template <class Listed = NothingMore> class LeanObservers {
public:
    explicit LeanObservers(LeanListing &listing, Listed listed = Listed()) : listing_(listing), listed_(listed) {}
    LeanObservers(const LeanObservers &) = delete;
    LeanObservers &operator=(const LeanObservers &) = delete;
    ~LeanObservers() {
        if (tree_ != nullptr)
            tree_->unregisterObservers(&list_, nullptr);
    }

    // Returns when the tree has announced every present device.
    void registerWith(iDeviceTree &tree) {
        int32_t status = 0;
        tree.registerObservers(&list_, &status);
        require(status >= 0, "the tree refused the floor's observers");
        tree_ = &tree;
    }

private:
    class Insertion final : public iDevObserverDeviceInserted {
    public:
        explicit Insertion(LeanObservers &owner) : owner_(owner) {}
        void notify(iDeviceNode *node) override {
            LeanListing::Guard guard(owner_.listing_);
            if (!leanIsReportable(*node, owner_.text_))
                return;
            const uint32_t identifier = node->numberAttribute(0, nullptr);
            owner_.listing_.add(identifier, node);
            owner_.listed_(identifier);
        }

    private:
        LeanObservers &owner_;
    };
    class Removal final : public iDevObserverDeviceRemoved {
    public:
        void notify(iDeviceNode *) override {}
    };

    LeanListing &listing_;
    Listed listed_;
    LeanText text_;
    Insertion insertion_{*this};
    Removal removal_;
    tObserverRegistration insertionRecord_{kRegistrationKindInsertion, 1, 0, 0xFFFFFFFFu, &insertion_};
    tObserverRegistration removalRecord_{kRegistrationKindRemoval, 1, 0, 0xFFFFFFFFu, &removal_};
    tObserverRegistration *records_[2] = {&insertionRecord_, &removalRecord_};
    tRegistrationList list_{0, 2, 2, records_};
    iDeviceTree *tree_ = nullptr;
};

} // namespace bench
