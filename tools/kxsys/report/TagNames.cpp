#include "report/TagNames.h"

#include "kxsys/kxSysTypes.h"

#include <cstdio>

namespace kxsys {
namespace {

struct NamedTag {
    ULONG tag;
    const char *name;
};

#define KXSYS_TAG(name) {name, #name}
constexpr NamedTag kTagNames[] = {
    KXSYS_TAG(kTagFixed1001),    KXSYS_TAG(kTagBusClass),       KXSYS_TAG(kTagVendorId),
    KXSYS_TAG(kTagVendorName),   KXSYS_TAG(kTagProductId),      KXSYS_TAG(kTagProductName),
    KXSYS_TAG(kTagSerialNumber), KXSYS_TAG(kTagMakerProduct),   KXSYS_TAG(kTagSimulated),
    KXSYS_TAG(kTagLocationText), KXSYS_TAG(kTagLocationNumber), KXSYS_TAG(kTagPciLocationA),
    KXSYS_TAG(kTagPciLocationB), KXSYS_TAG(kTagPciLocationC),   KXSYS_TAG(kTagUsbLocation),
    KXSYS_TAG(kTagFixed101C),    KXSYS_TAG(kTagItemName),       KXSYS_TAG(kTagNodeName),
    KXSYS_TAG(kTagNodeGuid),     KXSYS_TAG(kTagFixed1024),      KXSYS_TAG(kTagFixed102A),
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
