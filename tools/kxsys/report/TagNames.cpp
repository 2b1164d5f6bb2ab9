#include "report/TagNames.h"

#include "kxsys/kxSysTypes.h"

#include <cstdio>

namespace kxsys {
namespace {

struct NamedTag {
    ULONG tag;
    std::string_view name; // its length known: a lookup compares few bytes
    ULONG type; // the type the expert gives the tag
};

// The host header's own list of tags, so that a tag added there is named here too.
#define KXSYS_NAMED_TAG(name, number, type) {name, #name, type},
constexpr NamedTag kTagNames[] = {KXSYS_PROPERTY_TAGS(KXSYS_NAMED_TAG)};
#undef KXSYS_NAMED_TAG

} // namespace

std::string tagName(ULONG tag) {
    for (const NamedTag &named : kTagNames)
        if (named.tag == tag)
            return std::string(named.name);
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
