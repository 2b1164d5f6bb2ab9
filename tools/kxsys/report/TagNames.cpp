#include "report/TagNames.h"

#include "kxsys/kxSysTypes.h"

#include <cstdio>

namespace kxsys {
namespace {

struct NamedTag {
    ULONG tag;
    const char *name;
    ULONG type; // the type the expert gives the tag
};

#define KXSYS_TAG(name, type) {name, #name, type}
constexpr NamedTag kTagNames[] = {
    KXSYS_TAG(kTagFixed1001, kxSysTypeBool),       KXSYS_TAG(kTagBusClass, kxSysTypeULong),
    KXSYS_TAG(kTagVendorId, kxSysTypeULong),       KXSYS_TAG(kTagVendorName, kxSysTypeString),
    KXSYS_TAG(kTagProductId, kxSysTypeULong),      KXSYS_TAG(kTagProductName, kxSysTypeString),
    KXSYS_TAG(kTagSerialNumber, kxSysTypeString),  KXSYS_TAG(kTagMakerProduct, kxSysTypeBool),
    KXSYS_TAG(kTagSimulated, kxSysTypeBool),       KXSYS_TAG(kTagLocationText, kxSysTypeString),
    KXSYS_TAG(kTagLocationNumber, kxSysTypeLong),  KXSYS_TAG(kTagPciLocationA, kxSysTypeULong),
    KXSYS_TAG(kTagPciLocationB, kxSysTypeULong),   KXSYS_TAG(kTagPciLocationC, kxSysTypeULong),
    KXSYS_TAG(kTagUsbLocation, kxSysTypeULong),    KXSYS_TAG(kTagFixed101C, kxSysTypeLong),
    KXSYS_TAG(kTagItemName, kxSysTypeString),      KXSYS_TAG(kTagNodeName, kxSysTypeString),
    KXSYS_TAG(kTagNodeGuid, kxSysTypeGuid),        KXSYS_TAG(kTagFixed1024, kxSysTypeLong),
    KXSYS_TAG(kTagFixed102A, kxSysTypeLong),
};
#undef KXSYS_TAG

} // namespace

std::string tagName(ULONG tag) {
    for (const NamedTag &named : kTagNames)
        if (named.tag == tag)
            return named.name;
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%x", static_cast<unsigned>(tag));
    return hex;
}

std::optional<NamedTagType> tagNamed(std::string_view name) {
    for (const NamedTag &named : kTagNames)
        if (name == named.name)
            return NamedTagType{named.tag, named.type};
    return std::nullopt;
}

std::string typeName(ULONG type) {
    switch (type) {
    case kxSysTypeBool: return "bool";
    case kxSysTypeLong: return "long";
    case kxSysTypeULong: return "ulong";
    case kxSysTypeDouble: return "double";
    case kxSysTypeGuid: return "guid";
    case kxSysTypeString: return "text";
    case kxSysTypeTimestamp: return "timestamp";
    default: return "type " + std::to_string(type);
    }
}

} // namespace kxsys
