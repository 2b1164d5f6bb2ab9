// The node's data block (slot 6) asked for as the runtime's contract has it, without a status,
// over the simulated runtime, which refuses a status word as "no such block": a device without
// the block is read whole, and its bag simply lacks the node GUID.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "com/CZUComPtr.h"
#include "com/LiveObjects.h"
#include "devices/MakerIds.h"
#include "expert/ExpertFactory.h"
#include "support/BagText.h"
#include "support/LiveCounts.h"
#include "support/TestItemCollector.h"
#include "support/WideText.h"
#include "vornSim.h"

namespace {

using zu::com::CZUComPtr;

constexpr GUID kGuid = {0x01234567, 0x89AB, 0xCDEF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};

std::string makerPciBoard(uint32_t identifier, bool withBlock) {
    return R"({"codes": {"bus": " pci"}, "values": {"id": )" + std::to_string(identifier) + R"(, "pci_vendor": )" +
           std::to_string(zu::devices::kMakerPciVendorId) + R"(, "product_primary": 4660, "serial": 31},
              "texts": {"product_name": "PCI board", "vendor_name": "Varnholt", "node_name": "Dev"})" +
           (withBlock ? R"(, "guid": "{01234567-89AB-CDEF-0123-456789ABCDEF}"})" : "}");
}

// Keeps what each bag says of its item name, serial and node GUID.
class GuidCollector final : public TestItemCollector {
public:
    struct Item {
        std::u16string name, serial;
        HRESULT guidStatus;
        GUID guid;
    };
    std::vector<Item> items;

    HRESULT STDMETHODCALLTYPE AddItem(IkxSysPropertyBag *bag) override {
        Item item{stringOf(bag, kTagItemName), stringOf(bag, kTagSerialNumber), S_OK, {}};
        item.guidStatus = bag->GetGUID(kTagNodeGuid, &item.guid);
        items.push_back(item);
        return S_OK;
    }
};

class DataBlockCall : public ::testing::Test {
protected:
    void SetUp() override {
        vornSimReset();
        vornSimWaitIdle();
        atStart_ = LiveCounts::now();
        // The device without the block comes first, so that a report stopped by it shows.
        ASSERT_NE(vornSimInsertDevice(makerPciBoard(0x1A2B, false).c_str()), 0u);
        ASSERT_NE(vornSimInsertDevice(makerPciBoard(0x1A2C, true).c_str()), 0u);
        vornSimWaitIdle();
        ASSERT_EQ(zu::expert::createGatedExpert(expert_.put()), S_OK);
        ASSERT_EQ(expert_->Start(), S_OK);
    }
    void TearDown() override {
        EXPECT_EQ(expert_->Stop(), S_OK);
        expert_.reset();
        vornSimReset();
        vornSimWaitIdle();
        expectObjectsAndBlocksBack(atStart_);
    }

    CZUComPtr<IkxSysExpert> expert_;
    LiveCounts atStart_;
};

TEST_F(DataBlockCall, GetItemPropertiesOfADeviceWithoutTheBlockLacksOnlyTheNodeGuid) {
    CZUComPtr<IkxSysPropertyBag> without, with;
    ASSERT_EQ(expert_->GetItemProperties(wcharText(u"00001a2b").c_str(), without.put()), S_OK);
    ASSERT_EQ(expert_->GetItemProperties(wcharText(u"00001a2c").c_str(), with.put()), S_OK);

    GUID guid{};
    EXPECT_EQ(without->GetGUID(kTagNodeGuid, &guid), KXSYS_E_NO_TAG);
    EXPECT_EQ(stringOf(without.get(), kTagSerialNumber), u"0000001F") << "the rest of the bag is there";
    EXPECT_EQ(stringOf(without.get(), kTagNodeName), u"Dev");
    ASSERT_EQ(with->GetGUID(kTagNodeGuid, &guid), S_OK);
    EXPECT_TRUE(guid == kGuid);
}

TEST_F(DataBlockCall, ReportAllItemsGoesOnPastADeviceWithoutTheBlock) {
    GuidCollector collector;
    ASSERT_EQ(expert_->ReportAllItems(&collector), S_OK);
    ASSERT_EQ(collector.items.size(), 2u);
    EXPECT_EQ(collector.items[0].name, u"00001a2b");
    EXPECT_EQ(collector.items[0].serial, u"0000001F");
    EXPECT_EQ(collector.items[0].guidStatus, KXSYS_E_NO_TAG);
    EXPECT_EQ(collector.items[1].name, u"00001a2c");
    EXPECT_EQ(collector.items[1].guidStatus, S_OK);
    EXPECT_TRUE(collector.items[1].guid == kGuid);
}

} // namespace
