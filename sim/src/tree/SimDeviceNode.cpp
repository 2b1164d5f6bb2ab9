/*
 * Answers attribute queries from small arrays inside the node and falls back to the maps of the
 * description. The constructor fills the arrays once and nothing changes them afterwards. An
 * absent number reads as 0 and an absent text as a placeholder, neither of which counts as a
 * failure.
 */
#include "tree/SimDeviceNode.h"

#include "memory/Allocator.h"
#include "tree/TextBufferFill.h"

#include <cstring>

namespace vornsim {
namespace {

constexpr int32_t kStatusFailed = -1;
constexpr size_t kGuidBlockSize = vorn::kGuidBlockOffset + sizeof(Guid);
constexpr std::string_view kUnknownText = "????";

void fail(int32_t *status) {
    if (status != nullptr)
        *status = kStatusFailed;
}

template <class Value> Value lookUp(const std::map<uint32_t, Value> &table, uint32_t key, Value absent) {
    const auto found = table.find(key);
    return found != table.end() ? found->second : absent;
}

// Entries whose key is past the end of the array are left to the map, where the attribute methods
// look them up.
template <class Value, class Flat>
void flatten(const std::map<uint32_t, Value> &table, Flat &flat) {
    for (const auto &[attribute, value] : table)
        if (attribute < flat.size())
            flat[attribute] = value;
}

} // namespace

// The GUID is copied before the description is moved from. That order comes from guid_ being
// declared before description_ in the class, so the two members must not be swapped.
SimDeviceNode::SimDeviceNode(DeviceDescription description)
    : guid_(description.guid), description_(std::make_unique<const DeviceDescription>(std::move(description))) {
    flatten(description_->codes, flatCodes_);
    flatten(description_->values, flatValues_);
    uint32_t used = 0;
    for (const auto &[attribute, text] : description_->texts) {
        if (attribute >= kFlatTexts)
            continue;
        // used never exceeds kFlatTextBytes, so the subtraction cannot wrap. Texts of 40, 50 and
        // 10 bytes fill 90 of the 96; the third stays in the description, while a later one of 6
        // bytes would still fit.
        if (text.size() > kFlatTextBytes - used) {
            flatTextSpans_[attribute].start = kInDescription;
            continue;
        }
        std::memcpy(flatText_.data() + used, text.data(), text.size());
        flatTextSpans_[attribute] = TextSpan{used, uint32_t(text.size())};
        used += uint32_t(text.size());
    }
}

void *SimDeviceNode::dataBlock(uint32_t code, int32_t *mustBeNull) {
    // A caller that passes this pointer gets kNoSuchBlock and null, whatever the code.
    if (mustBeNull != nullptr) {
        *mustBeNull = vorn::kNoSuchBlock;
        return nullptr;
    }
    if (code != vorn::kGuidBlockCode || !guid_)
        return nullptr;
    // The caller owns the block and has to return it through releaseBlock; the bytes before the
    // GUID are zeroed.
    auto *block = static_cast<uint8_t *>(allocateBlock(kGuidBlockSize));
    if (block == nullptr)
        return nullptr; // nothing to report it with: the call has no status
    std::memset(block, 0, vorn::kGuidBlockOffset);
    std::memcpy(block + vorn::kGuidBlockOffset, guid_->data(), sizeof(Guid));
    return block;
}

uint32_t SimDeviceNode::kindAttribute(uint32_t attribute, int32_t *) {
    if (attribute < kFlatCodes)
        return flatCodes_[attribute];
    return lookUp(description_->codes, attribute, 0u);
}

uint32_t SimDeviceNode::numberAttribute(uint32_t attribute, int32_t *) {
    if (attribute < kFlatValues)
        return flatValues_[attribute];
    return lookUp(description_->values, attribute, 0u);
}

std::string_view SimDeviceNode::textOf(uint32_t attribute) const {
    if (attribute < kFlatTexts) {
        const TextSpan span = flatTextSpans_[attribute];
        // The absent mark saves the map search. kInDescription falls through to the map instead,
        // and the returned view is good only while the node lives.
        if (span.start == kAbsent)
            return kUnknownText;
        if (span.start != kInDescription)
            return std::string_view(flatText_.data() + span.start, span.length);
    }
    const auto found = description_->texts.find(attribute);
    return found != description_->texts.end() ? std::string_view(found->second) : kUnknownText;
}

void SimDeviceNode::textAttribute(uint32_t attribute, vorn::TextBuffer *buffer, int32_t *status) {
    if (buffer == nullptr) {
        fail(status);
        return;
    }
    if (!fillTextBuffer(*buffer, textOf(attribute)))
        fail(status);
}

} // namespace vornsim
