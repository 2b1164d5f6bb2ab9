#include "tree/SimDeviceNode.h"

#include "memory/Allocator.h"
#include "tree/TextBufferFill.h"

#include <cstring>

namespace vornsim {
namespace {

constexpr int32_t kStatusFailed = -1;
constexpr size_t kGuidBlockSize = kNodeGuidOffset + sizeof(Guid);
const std::string kUnknownText = "????";

void fail(int32_t *status) {
    if (status != nullptr)
        *status = kStatusFailed;
}

template <class Value> Value lookUp(const std::map<uint32_t, Value> &table, uint32_t key, Value absent) {
    const auto found = table.find(key);
    return found != table.end() ? found->second : absent;
}

} // namespace

void *SimDeviceNode::dataBlock(uint32_t code, int32_t *status) {
    if (code != kNodeGuidBlock || !description_.guid)
        return nullptr;
    auto *block = static_cast<uint8_t *>(allocateBlock(kGuidBlockSize));
    if (block == nullptr) {
        fail(status);
        return nullptr;
    }
    std::memset(block, 0, kNodeGuidOffset);
    std::memcpy(block + kNodeGuidOffset, description_.guid->data(), sizeof(Guid));
    return block;
}

uint32_t SimDeviceNode::kindAttribute(uint32_t attribute, int32_t *) {
    return lookUp(description_.codes, attribute, 0u);
}

uint32_t SimDeviceNode::numberAttribute(uint32_t attribute, int32_t *) {
    return lookUp(description_.values, attribute, 0u);
}

void SimDeviceNode::textAttribute(uint32_t attribute, tTextBuffer *buffer, int32_t *status) {
    if (buffer == nullptr) {
        fail(status);
        return;
    }
    const auto found = description_.texts.find(attribute);
    if (!fillTextBuffer(*buffer, found != description_.texts.end() ? found->second : kUnknownText))
        fail(status);
}

} // namespace vornsim
