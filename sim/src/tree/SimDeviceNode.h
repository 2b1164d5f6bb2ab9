// A device node of the simulated tree: answers the attributes of its description.
#pragma once

#include "devices/DeviceDescription.h"
#include "vorn/DeviceNode.h"

#include <array>
#include <cstdint>
#include <string>

namespace vornsim {

class SimDeviceNode final : public vorn::DeviceNode {
public:
    explicit SimDeviceNode(DeviceDescription description);
    SimDeviceNode(const SimDeviceNode &) = delete; // the flat texts point into its own description
    SimDeviceNode &operator=(const SimDeviceNode &) = delete;
    ~SimDeviceNode() = default;

    const DeviceDescription &description() const { return description_; }

    void *dataBlock(uint32_t code, int32_t *status) override;
    uint32_t kindAttribute(uint32_t attribute, int32_t *status) override;
    uint32_t numberAttribute(uint32_t attribute, int32_t *status) override;
    void textAttribute(uint32_t attribute, vorn::TextBuffer *buffer, int32_t *status) override;

private:
    // Attribute numbers below this are answered from arrays filled once from the description;
    // larger ones from its maps.
    static constexpr uint32_t kFlatAttributes = 32;

    const std::string &textOf(uint32_t attribute) const;

    const DeviceDescription description_; // never changes, so reads need no lock
    std::array<uint32_t, kFlatAttributes> flatCodes_{};             // 0 when absent
    std::array<uint32_t, kFlatAttributes> flatValues_{};            // 0 when absent
    std::array<const std::string *, kFlatAttributes> flatTexts_{};  // into description_.texts
};

} // namespace vornsim
