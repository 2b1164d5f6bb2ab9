// A device node of the simulated tree: answers the attributes of its description.
#pragma once

#include "devices/DeviceDescription.h"
#include "runtime/iDeviceNode.h"

namespace vornsim {

class SimDeviceNode final : public iDeviceNode {
public:
    explicit SimDeviceNode(DeviceDescription description) : description_(std::move(description)) {}
    ~SimDeviceNode() = default;

    const DeviceDescription &description() const { return description_; }

    void reservedSlot0() override {}
    void reservedSlot1() override {}
    void reservedSlot2() override {}
    void reservedSlot3() override {}
    void reservedSlot4() override {}
    void reservedSlot5() override {}
    void *dataBlock(uint32_t code, int32_t *status) override;
    void reservedSlot7() override {}
    void reservedSlot8() override {}
    uint32_t kindAttribute(uint32_t attribute, int32_t *status) override;
    uint32_t numberAttribute(uint32_t attribute, int32_t *status) override;
    void reservedSlot11() override {}
    void reservedSlot12() override {}
    void reservedSlot13() override {}
    void reservedSlot14() override {}
    void reservedSlot15() override {}
    void reservedSlot16() override {}
    void textAttribute(uint32_t attribute, tTextBuffer *buffer, int32_t *status) override;

private:
    const DeviceDescription description_; // never changes, so reads need no lock
};

} // namespace vornsim
