#include "expert/DeviceTracking.h"

#include "brindle/CzuLock.h"
#include "devices/DeviceInventory.h"
#include "expert/ChangeNotifier.h"
#include "runtime/iDeviceTree.h"

namespace zu::expert {
namespace {

constexpr uint32_t kAllBits = 0xFFFFFFFFu;

tObserverRegistration registrationOf(uint32_t kind, iDevObserver &observer) {
    return tObserverRegistration{kind, 1, 0, kAllBits, &observer};
}

} // namespace

DeviceTracking::DeviceTracking(zu::devices::DeviceInventory &inventory, ChangeNotifier &notifier)
    : inventory_(inventory), notifier_(notifier),
      insertion_(registrationOf(kRegistrationKindInsertion, insertionObserver_)),
      removal_(registrationOf(kRegistrationKindRemoval, removalObserver_)) {}

DeviceTracking::~DeviceTracking() { stop(); }

HRESULT DeviceTracking::start() noexcept {
    Brindle::CzuLock guard(lock_);
    if (list_)
        return S_OK;
    notifier_.holdChanges();
    const HRESULT status = registerWithTree();
    if (SUCCEEDED(status))
        notifier_.publishHeldChanges();
    else
        notifier_.dropHeldChanges();
    return status;
}

// A failure leaves nothing registered and nothing listed.
HRESULT DeviceTracking::registerWithTree() noexcept {
    iDeviceTree *tree = iDeviceTree::getDeviceTree();
    if (tree == nullptr)
        return E_FAIL;
    list_.emplace();
    list_->append(&insertion_);
    list_->append(&removal_);
    if (list_->failed()) {
        list_.reset();
        return E_OUTOFMEMORY;
    }
    const uint32_t unlistedBefore = unlisted_.load();
    admitInsertions(true);
    int32_t status = 0;
    tree->registerObservers(list_->get(), &status);
    if (status < 0) {
        admitInsertions(false);
        list_.reset();
        return E_FAIL;
    }
    tree_ = tree;
    if (unlisted_.load() != unlistedBefore) {
        // A device announced meanwhile is missing: the tree offers no way to ask for it again,
        // so the start as a whole fails and the host may try again.
        unregister();
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

void DeviceTracking::stop() noexcept {
    Brindle::CzuLock guard(lock_);
    if (list_)
        unregister();
}

// The inventory is emptied before the observers go, and takes no insertion from then on: once
// they are gone the tree frees the nodes of devices that leave, unseen, while hosts may still
// look.
void DeviceTracking::unregister() noexcept {
    admitInsertions(false);
    tree_->unregisterObservers(list_->get(), nullptr); // no observer call after it returns
    list_.reset();
    tree_ = nullptr;
}

void DeviceTracking::admitInsertions(bool admit) noexcept {
    const Brindle::CzuLock guard = inventory_.lock();
    admitsInsertions_ = admit;
    if (!admit) {
        inventory_.clear();
        vendorText_.release();
    }
}

} // namespace zu::expert
