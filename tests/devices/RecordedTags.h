// The translation's writes as a test compares them: which tags were written through which setter.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <variant>

#include <gtest/gtest.h>

#include "kxsys/kxSysInterfaces.h"
#include "support/FakeBag.h"

struct Guid16 {
    unsigned char bytes[16];
    bool operator==(const Guid16 &other) const { return std::memcmp(bytes, other.bytes, 16) == 0; }
};

inline Guid16 bytesOf(const GUID &guid) {
    Guid16 out;
    std::memcpy(out.bytes, &guid, 16);
    return out;
}

struct BoolValue {
    bool value;
    bool operator==(const BoolValue &other) const { return value == other.value; }
};

using RecordedValue = std::variant<BoolValue, LONG, ULONG, Guid16, std::u16string>;
using RecordedTags = std::map<ULONG, RecordedValue>;

inline std::ostream &operator<<(std::ostream &out, const RecordedValue &value) {
    switch (value.index()) {
    case 0: return out << "bool " << std::get<0>(value).value;
    case 1: return out << "long " << std::get<1>(value);
    case 2: return out << "ulong 0x" << std::hex << std::get<2>(value) << std::dec;
    case 3: return out << "guid";
    default: {
        out << "text \"";
        for (char16_t unit : std::get<4>(value))
            out << (unit < 128 ? char(unit) : '?');
        return out << '"';
    }
    }
}

// What the translation wrote into a fake bag, tag by tag, each value as its setter's type. A
// double or a timestamp, which the translation never writes, fails the test.
inline RecordedTags recordedTags(const testbags::FakeBag &bag) {
    RecordedTags tags;
    for (const auto &[tag, entry] : bag.entries) {
        switch (entry.type) {
        case kxSysTypeBool: tags[tag] = BoolValue{entry.number != 0}; break;
        case kxSysTypeLong: tags[tag] = LONG(entry.number); break;
        case kxSysTypeULong: tags[tag] = ULONG(entry.number); break;
        case kxSysTypeGuid: tags[tag] = bytesOf(entry.guid); break;
        case kxSysTypeString: tags[tag] = entry.text; break;
        default: ADD_FAILURE() << "tag 0x" << std::hex << tag << " written with type " << std::dec << entry.type;
        }
    }
    return tags;
}
