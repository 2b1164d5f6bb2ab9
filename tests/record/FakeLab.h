// A lab model driven by the test instead of a broker: each step changes the model first and then
// tells the outlet, as the lab's model does, so that a test feeds a recorder exactly the calls
// it would get and keeps its own record of what the stations did.
#pragma once

#include "lab/model/LabOutlet.h"

#include <string>

namespace kxsys::lab::testing {

inline LabDevice labDevice(const std::string &item, const std::string &serial, const std::string &location,
                           const std::string &since = "", const std::string &node = "node-a") {
    LabDevice device;
    device.item = item;
    device.line = {item, "pci", "Varnholt (0x1D7A)", "Kestrel (0x7155)", serial, location, "0x1D7A", "Varnholt",
                   "0x7155", "Kestrel"};
    device.since = since;
    device.properties = "{\"kTagBusClass\":1,\"kTagVendorId\":7546,\"kTagVendorName\":\"Varnholt\",\"kTagProductId\":"
                        "29013,\"kTagProductName\":\"Kestrel\",\"kTagSerialNumber\":\"" +
                        serial + "\",\"kTagLocationText\":\"" + location + "\",\"kTagNodeName\":\"" + node + "\"}";
    return device;
}

class FakeLab final : public LabModel {
public:
    explicit FakeLab(std::string root = "zuvornsys") : root_(std::move(root)) {}
    const std::string &root() const override { return root_; }
    const std::map<std::string, LabStation> &stations() const override { return stations_; }

    explicit FakeLab(LabOutlet &outlet, std::string root = "zuvornsys") : FakeLab(std::move(root)) { attach(outlet); }
    void attach(LabOutlet &outlet) { outlet_ = &outlet; }

    void whole(bool first = true) { outlet_->whole(*this, first); }
    void lose() { outlet_->connectionLost("test"); }

    void online(const std::string &station, const std::string &since = "", bool tell = true) {
        LabStation &s = stations_[station];
        s.name = station;
        s.state = StationState::Online;
        s.since = since.empty() ? std::nullopt : std::optional<std::string>(since);
        s.lost = false;
        if (tell)
            outlet_->changed({LabChange::Kind::StationOnline, station, "", nullptr, since}, *this);
    }
    void offline(const std::string &station, const std::string &since = "", bool tell = true) {
        LabStation &s = stations_[station];
        s.name = station;
        s.state = StationState::Offline;
        s.since = since.empty() ? std::nullopt : std::optional<std::string>(since);
        s.lost = since.empty();
        if (tell)
            outlet_->changed({LabChange::Kind::StationOffline, station, "", nullptr, since}, *this);
    }
    // A device arrives (or, already there, changes) on a station; `time` is the station's own.
    void put(const std::string &station, const LabDevice &device, const std::string &time = "", bool tell = true) {
        auto &devices = stations_[station].devices;
        stations_[station].name = station;
        const bool known = devices.count(device.item) != 0;
        devices[device.item] = device;
        if (tell)
            outlet_->changed({known ? LabChange::Kind::Changed : LabChange::Kind::Arrival, station, device.item,
                              &devices[device.item], time},
                             *this);
    }
    void remove(const std::string &station, const std::string &item, const std::string &time = "", bool tell = true) {
        auto &devices = stations_[station].devices;
        const LabDevice was = devices[item];
        devices.erase(item);
        if (tell)
            outlet_->changed({LabChange::Kind::Removal, station, item, &was, time}, *this);
    }
    void forget(const std::string &station) { stations_.erase(station); }

private:
    std::string root_;
    std::map<std::string, LabStation> stations_;
    LabOutlet *outlet_ = nullptr;
};

} // namespace kxsys::lab::testing
