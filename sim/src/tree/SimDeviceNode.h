// A device node of the simulated tree: answers the attributes of its description.
#pragma once

#include "vornsim/DeviceDescription.h"
#include "vorn/DeviceNode.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vornsim {

// The answers asked for on every notification and report, short texts included, make up the
// object, so that a read touches a few neighbouring cache lines rather than the description's
// maps, which live apart; a lab of 100,000 nodes no longer fits any cache.
class alignas(64) SimDeviceNode final : public vorn::DeviceNode {
public:
    explicit SimDeviceNode(DeviceDescription description);
    SimDeviceNode(const SimDeviceNode &) = delete;
    SimDeviceNode &operator=(const SimDeviceNode &) = delete;
    ~SimDeviceNode() = default;

    const DeviceDescription &description() const { return *description_; }

    void *dataBlock(uint32_t code, int32_t *mustBeNull) override;
    uint32_t kindAttribute(uint32_t attribute, int32_t *status) override;
    uint32_t numberAttribute(uint32_t attribute, int32_t *status) override;
    void textAttribute(uint32_t attribute, vorn::TextBuffer *buffer, int32_t *status) override;

private:
    // Attribute numbers below these are answered from the arrays; larger ones from the maps. The
    // texts below kFlatTexts are copied into the node while they fit in kFlatTextBytes together;
    // the rest stay in the description.
    static constexpr uint32_t kFlatCodes = 8;
    static constexpr uint32_t kFlatValues = 32;
    static constexpr uint32_t kFlatTexts = 8;
    static constexpr uint32_t kFlatTextBytes = 96;
    static constexpr uint32_t kAbsent = UINT32_MAX;
    static constexpr uint32_t kInDescription = UINT32_MAX - 1;

    struct TextSpan {
        uint32_t start = kAbsent; // into flatText_, or one of the two marks
        uint32_t length = 0;
    };

    std::string_view textOf(uint32_t attribute) const;

    std::array<uint32_t, kFlatCodes> flatCodes_{};   // 0 when absent
    std::array<uint32_t, kFlatValues> flatValues_{}; // 0 when absent
    std::array<TextSpan, kFlatTexts> flatTextSpans_{};
    std::array<char, kFlatTextBytes> flatText_{}; // the flat texts, one after another
    std::optional<Guid> guid_;
    const std::unique_ptr<const DeviceDescription> description_; // never changes, so reads need no lock
};

} // namespace vornsim
