// The inventory's list and index: insertion order, look-up, duplicates and removal by identity.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "FakeDeviceNode.h"
#include "support/WideText.h"
#include "brindle/CzuLock.h"
#include "devices/DeviceInventory.h"
#include "vornSim.h"

namespace {

using zu::devices::DeviceInventory;

// The identifier is stored as number attribute 0, which is where the tests below read it back
// from.
FakeDeviceNode nodeWithIdentifier(uint32_t identifier) { return FakeDeviceNode({{}, {{0, identifier}}, {}, {}}); }

// Called both with and without the inventory's lock held by the same thread, so listing has to
// work either way.
std::vector<std::u16string> namesOf(DeviceInventory &inventory) {
    zu::com::ItemNameList names;
    EXPECT_EQ(inventory.listItemNames(names), S_OK);
    std::vector<std::u16string> out;
    for (const auto &name : names)
        out.push_back(wide(name.c_str()));
    return out;
}

// As the tracking removes a node: with the identifier it reads now.
std::optional<uint32_t> removeNode(DeviceInventory &inventory, FakeDeviceNode &node) {
    return inventory.removeAll(&node, node.numberAttribute(0, nullptr));
}

class DeviceInventoryTest : public ::testing::Test {
protected:
    void SetUp() override { liveBlocksAtStart_ = vornSimLiveBlocks(); }
    // Turns failures off even when a test stops early at an ASSERT, so that the next test does not
    // inherit them.
    void TearDown() override { vornSimFailAllocations(0, 0); }

    uint32_t liveBlocksAtStart_ = 0;
    FakeDeviceNode a_ = nodeWithIdentifier(0x1A2B);
    FakeDeviceNode b_ = nodeWithIdentifier(0x00FF);
    // A different node with the identifier of a_: look-ups go by identifier, removal goes by the
    // node's address.
    FakeDeviceNode sameIdAsA_ = nodeWithIdentifier(0x1A2B);
};

TEST_F(DeviceInventoryTest, ListsNamesInInsertionOrder) {
    DeviceInventory inventory;
    EXPECT_TRUE(namesOf(inventory).empty());
    inventory.append(&a_, 0x1A2B);
    inventory.append(&b_, 0x00FF);
    EXPECT_EQ(namesOf(inventory), (std::vector<std::u16string>{u"00001a2b", u"000000ff"}));
}

TEST_F(DeviceInventoryTest, FindsTheOldestNodeWithTheIdentifier) {
    DeviceInventory inventory;
    inventory.append(&b_, 0x00FF);
    inventory.append(&a_, 0x1A2B);
    inventory.append(&sameIdAsA_, 0x1A2B);
    const Brindle::CzuLock guard = inventory.lock();
    EXPECT_EQ(inventory.findDevice("00001a2b"), &a_);
    EXPECT_EQ(inventory.findDevice("ff"), &b_);
    EXPECT_EQ(inventory.findDevice("1a2c"), nullptr);
    EXPECT_EQ(inventory.findDevice("100001a2b"), nullptr);

    EXPECT_EQ(removeNode(inventory, a_), 0x1A2Bu);
    EXPECT_EQ(inventory.findDevice("1a2b"), &sameIdAsA_);
}

TEST_F(DeviceInventoryTest, RemovalDropsEveryEntryOfThatNodeOnly) {
    DeviceInventory inventory;
    inventory.append(&a_, 0x1A2B);
    inventory.append(&b_, 0x00FF);
    inventory.append(&a_, 0x1A2B);
    inventory.append(&sameIdAsA_, 0x1A2B);
    EXPECT_EQ(namesOf(inventory).size(), 4u);

    EXPECT_EQ(removeNode(inventory, a_), 0x1A2Bu);
    EXPECT_EQ(namesOf(inventory), (std::vector<std::u16string>{u"000000ff", u"00001a2b"}));
    EXPECT_EQ(removeNode(inventory, a_), std::nullopt);
    {
        const Brindle::CzuLock guard = inventory.lock();
        EXPECT_EQ(inventory.findDevice("1a2b"), &sameIdAsA_);
    }
    // The newest, then the last one left: the order of the rest holds, and nothing stays behind.
    // `a_` now goes under an identifier other than the one it reads, and is found all the same.
    inventory.append(&a_, 0x0001);
    EXPECT_EQ(removeNode(inventory, sameIdAsA_), 0x1A2Bu);
    zu::devices::IdentifierList identifiers;
    EXPECT_EQ(inventory.listIdentifiers(identifiers), S_OK);
    EXPECT_EQ(std::vector<uint32_t>(identifiers.begin(), identifiers.end()), (std::vector<uint32_t>{0x00FF, 0x0001}));
    EXPECT_EQ(removeNode(inventory, a_), 0x0001u);
    EXPECT_EQ(removeNode(inventory, b_), 0x00FFu);
    EXPECT_TRUE(namesOf(inventory).empty());
    inventory.append(&b_, 0x00FF);
    EXPECT_EQ(namesOf(inventory), std::vector<std::u16string>{u"000000ff"});
}

// Removal looks under the identifier the node reads now, and among all entries when none of its
// own is there: each case says what is listed before, and what is left after removing `a_`.
TEST_F(DeviceInventoryTest, RemovalFindsTheNodeWhateverItWasListedUnder) {
    struct Entry {
        FakeDeviceNode *node;
        uint32_t identifier;
    };
    const struct {
        const char *what;
        std::vector<Entry> listed;
        std::optional<uint32_t> answer;
        std::vector<uint32_t> left;
    } cases[] = {
        {"under its identifier, twice, beside another node of it", {{&a_, 0x1A2B}, {&sameIdAsA_, 0x1A2B}, {&a_, 0x1A2B}},
         0x1A2B, {0x1A2B}},
        {"under another identifier, its own held by another node", {{&sameIdAsA_, 0x1A2B}, {&a_, 0x0001}, {&b_, 0x00FF}},
         0x0001, {0x1A2B, 0x00FF}},
        {"under another identifier, twice", {{&a_, 0x0002}, {&b_, 0x00FF}, {&a_, 0x0001}}, 0x0002, {0x00FF}},
        {"not at all, its identifier held by another node", {{&sameIdAsA_, 0x1A2B}, {&b_, 0x00FF}}, std::nullopt,
         {0x1A2B, 0x00FF}},
    };
    for (const auto &c : cases) {
        DeviceInventory inventory;
        for (const Entry &entry : c.listed)
            inventory.append(entry.node, entry.identifier);
        const Brindle::CzuLock guard = inventory.lock();
        EXPECT_EQ(removeNode(inventory, a_), c.answer) << c.what;
        zu::devices::IdentifierList identifiers;
        ASSERT_EQ(inventory.listIdentifiers(identifiers), S_OK);
        EXPECT_EQ(std::vector<uint32_t>(identifiers.begin(), identifiers.end()), c.left) << c.what;
        EXPECT_EQ(inventory.findDevice(0x1A2B), c.left.front() == 0x1A2B ? &sameIdAsA_ : nullptr) << c.what;
        EXPECT_EQ(removeNode(inventory, a_), std::nullopt) << c.what << ": nothing of it is left";
    }
}

TEST_F(DeviceInventoryTest, AFailedAppendListsNothing) {
    {
        DeviceInventory inventory;
        // The entries' storage doubles from a power of two: a full one makes the next append grow it.
        constexpr size_t kFull = 64;
        for (size_t i = 0; i < kFull; ++i)
            inventory.append(&b_, 0x00FF);
        const std::vector<std::u16string> before(kFull, u"000000ff");
        ASSERT_EQ(namesOf(inventory), before);
        // Every allocation of an append in turn fails, until the append needs no more of them.
        for (uint32_t after = 0;; ++after) {
            ASSERT_LT(after, 8u) << "an append makes a handful of blocks at most";
            vornSimFailAllocations(after, 1);
            bool failed = false;
            try {
                inventory.append(&a_, 0x1A2B);
            } catch (const std::bad_alloc &) {
                failed = true;
            }
            vornSimFailAllocations(0, 0);
            if (!failed) {
                EXPECT_GT(after, 0u) << "an append that allocates nothing cannot fail";
                std::vector<std::u16string> withA = before;
                withA.push_back(u"00001a2b");
                EXPECT_EQ(namesOf(inventory), withA);
                const Brindle::CzuLock guard = inventory.lock();
                EXPECT_EQ(removeNode(inventory, a_), std::optional<uint32_t>(0x1A2B));
                break;
            }
            EXPECT_EQ(namesOf(inventory), before) << after;
            const Brindle::CzuLock guard = inventory.lock();
            EXPECT_EQ(inventory.findDevice("1a2b"), nullptr) << after;
            EXPECT_EQ(removeNode(inventory, a_), std::nullopt) << after;
        }
    }
    EXPECT_EQ(vornSimLiveBlocks(), liveBlocksAtStart_);
}

TEST_F(DeviceInventoryTest, AnEmptiedInventoryHoldsNoRuntimeMemory) {
    DeviceInventory inventory;
    const uint32_t emptyInventoryBlocks = vornSimLiveBlocks();
    std::vector<FakeDeviceNode> nodes;
    nodes.reserve(200);
    for (uint32_t identifier = 1; identifier <= 200; ++identifier)
        nodes.push_back(nodeWithIdentifier(identifier));
    for (FakeDeviceNode &node : nodes)
        inventory.append(&node, node.numberAttribute(0, nullptr));
    EXPECT_GT(vornSimLiveBlocks(), emptyInventoryBlocks);
    const Brindle::CzuLock guard = inventory.lock();
    for (FakeDeviceNode &node : nodes)
        EXPECT_TRUE(removeNode(inventory, node).has_value());
    EXPECT_EQ(vornSimLiveBlocks(), emptyInventoryBlocks);
}

// Thousands of entries through every growth of the index, with shared identifiers, nodes listed
// twice and removals in between, checked against a plain list of what should be listed.
TEST_F(DeviceInventoryTest, AgreesWithAPlainListThroughGrowthAndRemoval) {
    struct Listed {
        FakeDeviceNode *node;
        uint32_t identifier;
    };
    std::vector<FakeDeviceNode> nodes;
    nodes.reserve(3000);
    for (uint32_t i = 0; i < 3000; ++i)
        nodes.push_back(nodeWithIdentifier(i % 1100)); // three nodes share most identifiers
    DeviceInventory inventory;
    std::vector<Listed> expected;
    uint32_t state = 12345;
    auto next = [&state] { return state = state * 1103515245u + 12345u; };
    for (uint32_t step = 0; step < 6000; ++step) {
        FakeDeviceNode &node = nodes[(next() >> 8) % nodes.size()];
        const uint32_t identifier = node.numberAttribute(0, nullptr);
        if (step % 3 != 2) {
            inventory.append(&node, identifier);
            expected.push_back({&node, identifier});
            continue;
        }
        const bool listed = std::any_of(expected.begin(), expected.end(), [&](const Listed &e) { return e.node == &node; });
        const Brindle::CzuLock guard = inventory.lock();
        EXPECT_EQ(removeNode(inventory, node), listed ? std::optional<uint32_t>(identifier) : std::nullopt);
        expected.erase(std::remove_if(expected.begin(), expected.end(), [&](const Listed &e) { return e.node == &node; }),
                       expected.end());
    }
    ASSERT_GT(expected.size(), 1000u);
    zu::devices::IdentifierList identifiers;
    ASSERT_EQ(inventory.listIdentifiers(identifiers), S_OK);
    std::vector<uint32_t> expectedIdentifiers;
    for (const Listed &e : expected)
        expectedIdentifiers.push_back(e.identifier);
    EXPECT_EQ(std::vector<uint32_t>(identifiers.begin(), identifiers.end()), expectedIdentifiers);
    const Brindle::CzuLock guard = inventory.lock();
    for (uint32_t identifier = 0; identifier < 1100; ++identifier) {
        const auto oldest = std::find_if(expected.begin(), expected.end(),
                                         [&](const Listed &e) { return e.identifier == identifier; });
        EXPECT_EQ(inventory.findDevice(identifier), oldest != expected.end() ? oldest->node : nullptr) << identifier;
    }
}

// Identifiers four apiece that differ only in their top bits crowd the same probe runs; removing
// most nodes then closes gaps in the runs and in the listing, and both must stay right.
TEST_F(DeviceInventoryTest, RemovingMostNodesKeepsOrderAndLookUps) {
    std::vector<FakeDeviceNode> nodes;
    for (uint32_t i = 0; i < 800; ++i)
        nodes.push_back(nodeWithIdentifier(((i & 3u) << 28) | (i >> 2)));
    DeviceInventory inventory;
    for (FakeDeviceNode &node : nodes)
        inventory.append(&node, node.numberAttribute(0, nullptr));
    const Brindle::CzuLock guard = inventory.lock();
    std::vector<uint32_t> kept;
    for (uint32_t i = 0; i < nodes.size(); ++i) {
        const uint32_t identifier = nodes[i].numberAttribute(0, nullptr);
        if (i % 10 == 3) {
            kept.push_back(identifier);
            continue;
        }
        ASSERT_EQ(removeNode(inventory, nodes[i]), std::optional<uint32_t>(identifier)) << i;
        ASSERT_EQ(inventory.findDevice(identifier), nullptr) << i;
    }
    for (uint32_t i = 3; i < nodes.size(); i += 10)
        EXPECT_EQ(inventory.findDevice(nodes[i].numberAttribute(0, nullptr)), &nodes[i]) << i;
    zu::devices::IdentifierList identifiers;
    ASSERT_EQ(inventory.listIdentifiers(identifiers), S_OK);
    EXPECT_EQ(std::vector<uint32_t>(identifiers.begin(), identifiers.end()), kept);
    inventory.append(&nodes[0], 0); // the array takes appends again after closing its gaps
    EXPECT_EQ(inventory.findDevice(uint32_t(0)), &nodes[0]);
    EXPECT_EQ(namesOf(inventory).back(), u"00000000");
}

TEST_F(DeviceInventoryTest, ClearEmptiesWithoutAllocatingAndLeavesItUsable) {
    DeviceInventory inventory;
    const uint32_t emptyInventoryBlocks = vornSimLiveBlocks();
    for (uint32_t i = 0; i < 100; ++i)
        inventory.append(i % 2 ? &a_ : &b_, i % 2 ? 0x1A2B : 0x00FF);
    const Brindle::CzuLock guard = inventory.lock();
    vornSimFailAllocations(0, 0xFFFFFFFF);
    inventory.clear();
    vornSimFailAllocations(0, 0);
    EXPECT_EQ(vornSimLiveBlocks(), emptyInventoryBlocks);
    EXPECT_TRUE(namesOf(inventory).empty());
    EXPECT_EQ(inventory.findDevice(0x1A2B), nullptr);
    EXPECT_EQ(removeNode(inventory, a_), std::nullopt);
    inventory.clear(); // an empty one too
    inventory.append(&a_, 0x1A2B);
    EXPECT_EQ(namesOf(inventory), std::vector<std::u16string>{u"00001a2b"});
    EXPECT_EQ(inventory.findDevice(0x1A2B), &a_);
}

TEST_F(DeviceInventoryTest, ListingOutOfMemoryKeepsTheNamesSoFar) {
    DeviceInventory inventory;
    inventory.append(&a_, 0x1A2B);
    inventory.append(&b_, 0x00FF);
    const std::vector<std::u16string> all = {u"00001a2b", u"000000ff"};
    // Starts as a failure so that the loop is entered; the first complete listing ends it, and the
    // bound of 64 stops it if none comes.
    HRESULT status = E_OUTOFMEMORY;
    size_t longestPartialList = 0;
    for (uint32_t after = 0; status != S_OK && after < 64; ++after) {
        zu::com::ItemNameList names;
        // Here every allocation after the first "after" ones fails, so the listing cannot recover
        // by trying again.
        vornSimFailAllocations(after, 0xFFFFFFFF);
        status = inventory.listItemNames(names);
        vornSimFailAllocations(0, 0);
        std::vector<std::u16string> listed;
        for (const auto &name : names)
            listed.push_back(wide(name.c_str()));
        ASSERT_TRUE(status == S_OK || status == E_OUTOFMEMORY) << after;
        // The three-argument std::equal below reads as many names from all as were listed, so a
        // longer list has to stop the test first.
        ASSERT_LE(listed.size(), all.size());
        EXPECT_TRUE(std::equal(listed.begin(), listed.end(), all.begin())) << after;
        if (status == E_OUTOFMEMORY)
            longestPartialList = std::max(longestPartialList, listed.size());
    }
    EXPECT_EQ(status, S_OK);
    EXPECT_EQ(longestPartialList, 1u); // a failure after the first name kept that name
    EXPECT_EQ(namesOf(inventory), all); // and the lock was released every time
}

} // namespace
