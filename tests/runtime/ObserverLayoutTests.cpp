// The observers' table as the device tree calls it: slot 0 the notification.
#include "RawTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "com/CZUComPtr.h"
#include "expert/ExpertFactory.h"
#include "expert/ZUVORNSysApiExpert.h"
#include "runtime/iDevObserver.h"
#include "runtime/iDeviceTree.h"
#include "runtime/tObserverRegistration.h"
#include "vornSim.h"

namespace {

using raw_table::callSlot;

class ProbeObserver final : public iDevObserverDeviceInserted {
public:
    void notify(iDeviceNode *node) override { nodes.push_back(node); }
    ~ProbeObserver() = default;

    std::vector<iDeviceNode *> nodes;
};

TEST(ObserverLayout, SlotZeroIsTheNotification) {
    ProbeObserver observer;
    auto *node = reinterpret_cast<iDeviceNode *>(&observer); // any address; it is only passed on
    callSlot<void>(static_cast<iDevObserver *>(&observer), 0, node);
    ASSERT_EQ(observer.nodes.size(), 1u);
    EXPECT_EQ(observer.nodes[0], node);
}

std::vector<std::u16string> itemNames(IkxSysExpert *expert) {
    std::vector<std::u16string> names;
    zu::com::CZUComPtr<IkxSysEnumStringList> list;
    if (expert->EnumItemNames(list.put()) != S_OK)
        return names;
    BSTR name = nullptr;
    ULONG fetched = 0;
    while (list->Next(1, &name, &fetched) == S_OK && fetched == 1) {
        names.emplace_back(reinterpret_cast<const char16_t *>(name));
        SysFreeString(name);
    }
    return names;
}

// A node of the simulated tree, caught by an observer registered through the module's own
// declarations of the tree and its records.
class CaughtNode {
public:
    explicit CaughtNode(const char *deviceJson) {
        records_[0] = {kRegistrationKindInsertion, 1, 0, 0xFFFFFFFFu, &catcher_};
        entries_[0] = &records_[0];
        int32_t status = 0;
        iDeviceTree::getDeviceTree()->registerObservers(&list_, &status);
        EXPECT_GE(status, 0);
        EXPECT_NE(vornSimInsertDevice(deviceJson), 0u);
        vornSimWaitIdle();
    }
    ~CaughtNode() {
        iDeviceTree::getDeviceTree()->unregisterObservers(&list_, nullptr);
        vornSimReset();
        vornSimWaitIdle();
    }
    iDeviceNode *node() const { return catcher_.nodes.size() == 1 ? catcher_.nodes[0] : nullptr; }

private:
    ProbeObserver catcher_;
    tObserverRegistration records_[1];
    tObserverRegistration *entries_[1];
    tRegistrationList list_{0, 1, 1, entries_};
};

// The expert's observers, called through slot 0 alone, take the node out of the inventory of a
// started expert and add it again.
TEST(ObserverLayout, ExpertsObserversTakeTheNotificationInSlotZero) {
    vornSimReset();
    CaughtNode caught(R"({"codes": {"bus": "scsi"}, "values": {"id": "0x5a17", "product_primary": 1}, "texts": {"vendor_name": "Varnholt"}})");
    ASSERT_NE(caught.node(), nullptr);

    zu::com::CZUComPtr<IkxSysExpert> expert;
    ASSERT_EQ(zu::expert::createGatedExpert(expert.put()), S_OK);
    ASSERT_EQ(expert->Start(), S_OK);
    ASSERT_EQ(itemNames(expert.get()), std::vector<std::u16string>{u"00005a17"});
    zu::expert::DeviceTracking &tracking = static_cast<zu::expert::ZUVORNSysApiExpert *>(expert.get())->tracking();

    callSlot<void>(&tracking.removalObserver(), 0, caught.node());
    EXPECT_TRUE(itemNames(expert.get()).empty());
    callSlot<void>(&tracking.insertionObserver(), 0, caught.node());
    EXPECT_EQ(itemNames(expert.get()), std::vector<std::u16string>{u"00005a17"});
    EXPECT_EQ(expert->Stop(), S_OK);
}

} // namespace
