// The module's declarations of the runtime's tree, node and thread controller reach the slots the
// runtime lays out: each is called here on an object that is nothing but a table whose entries
// record the slot they stand in.
#include "RawTable.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "runtime/iDeviceNode.h"
#include "runtime/iDeviceTree.h"
#include "runtime/tObserverRegistration.h"
#include "runtime/tThreadControllerFactory.h"

namespace {

constexpr size_t kTableSize = 18;
constexpr uint32_t kNoSlot = 0xFFFFFFFFu;

// The object handed to the module: its table, then what the entries record.
struct TableObject {
    void *const *table;
    uint32_t calledSlot = kNoSlot;
    uint32_t firstArgument = 0;
    const void *secondArgument = nullptr;
};

TableObject *self(void *object) { return static_cast<TableObject *>(object); }

// The object seen as one of the module's classes, the way a pointer from the runtime is.
template <class RuntimeClass> RuntimeClass *asRuntimeObject(TableObject &object) {
    return static_cast<RuntimeClass *>(static_cast<void *>(&object));
}

template <uint32_t Slot> void RAW_MEMBER_CALL recordListCall(void *object, tRegistrationList *list, int32_t *) {
    self(object)->calledSlot = Slot;
    self(object)->secondArgument = list;
}
template <uint32_t Slot> uint32_t RAW_MEMBER_CALL recordValueCall(void *object, uint32_t argument, int32_t *) {
    self(object)->calledSlot = Slot;
    self(object)->firstArgument = argument;
    return 0xA0u + Slot;
}
void *RAW_MEMBER_CALL recordBlockCall(void *object, uint32_t code, int32_t *) {
    self(object)->calledSlot = 6;
    self(object)->firstArgument = code;
    return object;
}
void RAW_MEMBER_CALL recordTextCall(void *object, uint32_t attribute, tTextBuffer *buffer, int32_t *) {
    self(object)->calledSlot = 17;
    self(object)->firstArgument = attribute;
    self(object)->secondArgument = buffer;
}
void RAW_MEMBER_CALL recordStopCall(void *object, uint32_t argument) {
    self(object)->calledSlot = 1;
    self(object)->firstArgument = argument;
}
// Any other slot: the module called a slot the contract does not give it.
void RAW_MEMBER_CALL wrongSlot(void *object) { self(object)->calledSlot = kNoSlot - 1; }

template <class Entry> void *entry(Entry function) { return reinterpret_cast<void *>(function); }

std::array<void *, kTableSize> tableOfWrongSlots() {
    std::array<void *, kTableSize> table;
    table.fill(entry(&wrongSlot));
    return table;
}

TEST(RuntimeObjectLayout, NodeAttributesAreSlots6_9_10And17) {
    std::array<void *, kTableSize> table = tableOfWrongSlots();
    table[6] = entry(&recordBlockCall);
    table[9] = entry(&recordValueCall<9>);
    table[10] = entry(&recordValueCall<10>);
    table[17] = entry(&recordTextCall);
    TableObject object{table.data()};
    auto *node = asRuntimeObject<iDeviceNode>(object);

    EXPECT_EQ(node->dataBlock(kNodeGuidBlock, nullptr), static_cast<void *>(&object));
    EXPECT_EQ(object.calledSlot, 6u);
    EXPECT_EQ(object.firstArgument, kNodeGuidBlock);

    EXPECT_EQ(node->kindAttribute(3, nullptr), 0xA9u);
    EXPECT_EQ(object.calledSlot, 9u);
    EXPECT_EQ(object.firstArgument, 3u);

    EXPECT_EQ(node->numberAttribute(24, nullptr), 0xAAu);
    EXPECT_EQ(object.calledSlot, 10u);
    EXPECT_EQ(object.firstArgument, 24u);

    tTextBuffer buffer{};
    node->textAttribute(7, &buffer, nullptr);
    EXPECT_EQ(object.calledSlot, 17u);
    EXPECT_EQ(object.firstArgument, 7u);
    EXPECT_EQ(object.secondArgument, &buffer);
}

TEST(RuntimeObjectLayout, TreeRegistersInSlot8AndUnregistersInSlot9) {
    std::array<void *, kTableSize> table = tableOfWrongSlots();
    table[8] = entry(&recordListCall<8>);
    table[9] = entry(&recordListCall<9>);
    TableObject object{table.data()};
    auto *tree = asRuntimeObject<iDeviceTree>(object);
    tRegistrationList list{0, 0, 0, nullptr};

    int32_t status = 0;
    tree->registerObservers(&list, &status);
    EXPECT_EQ(object.calledSlot, 8u);
    EXPECT_EQ(object.secondArgument, &list);
    tree->unregisterObservers(&list, nullptr);
    EXPECT_EQ(object.calledSlot, 9u);
}

TEST(RuntimeObjectLayout, ControllerStopIsSlot1) {
    std::array<void *, kTableSize> table = tableOfWrongSlots();
    table[1] = entry(&recordStopCall);
    TableObject object{table.data()};
    asRuntimeObject<iThreadController>(object)->requestStop(0);
    EXPECT_EQ(object.calledSlot, 1u);
    EXPECT_EQ(object.firstArgument, 0u);
}

} // namespace
