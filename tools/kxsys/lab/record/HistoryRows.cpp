#include "lab/record/HistoryRows.h"

namespace kxsys::lab::record {

const char *knownText(Known known) {
    switch (known) {
    case Known::Told: return "told";
    case Known::Seen: return "seen";
    case Known::Window: return "window";
    case Known::Present: return "present";
    }
    return "seen";
}

std::optional<Known> knownFromText(const std::string &text) {
    for (Known known : {Known::Told, Known::Seen, Known::Window, Known::Present})
        if (text == knownText(known))
            return known;
    return std::nullopt;
}

const char *stationStateText(StationStateValue state) {
    return state == StationStateValue::Online ? "online" : "offline";
}

// FNV-1a over the fields with a separator no field's text can hold unnoticed (its length goes
// in too), kept to 63 bits so that it is a positive 64-bit key in both databases.
int64_t DeviceDetail::digest() const {
    uint64_t hash = 1469598103934665603ull;
    auto mix = [&hash](const std::string &text) {
        for (unsigned char c : text) {
            hash ^= c;
            hash *= 1099511628211ull;
        }
        for (size_t size = text.size(), i = 0; i < 8; ++i, size >>= 8) {
            hash ^= size & 0xFF;
            hash *= 1099511628211ull;
        }
    };
    for (const std::string *field : {&bus, &vendor, &product, &serial, &location, &vendorId, &vendorName,
                                     &productId, &productName, &properties})
        mix(*field);
    return static_cast<int64_t>(hash & 0x7FFFFFFFFFFFFFFFull);
}

bool DeviceDetail::operator==(const DeviceDetail &o) const {
    return bus == o.bus && vendor == o.vendor && product == o.product && serial == o.serial &&
           location == o.location && vendorId == o.vendorId && vendorName == o.vendorName &&
           productId == o.productId && productName == o.productName && properties == o.properties;
}

} // namespace kxsys::lab::record
