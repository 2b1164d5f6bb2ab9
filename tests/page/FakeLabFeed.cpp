// A lab model driven by lines of JSON on standard input, with the page outlet and server attached:
// the page's tests play a lab through it without a broker.
//   {"op":"whole","first":true,"root":"zuvornsys","stations":[STATION...]}
//   {"op":"station","name":N,"state":"online"|"offline","since":T|null,"lost":B}
//   {"op":"arrival"|"changed","station":N,"device":DEVICE,"time":T}
//   {"op":"removal","station":N,"item":I,"time":T}
//   {"op":"lost","reason":R}
//   {"op":"stop"}
// STATION: {"name","state","since","lost","expert_name","expert_version","devices":[DEVICE...]}
// DEVICE: {"item","line":[10 texts],"since","properties":{...}}
// Options: the page's (--serve, --serve-password-file, --serve-cert, --serve-key, --serve-open),
// --history FILE (answers every history query with the file), --max-streams N, --stream-queue N.
#include "lab/page/PageService.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <iostream>
#include <sstream>

using namespace kxsys::lab;
using nlohmann::json;

namespace {

class FakeModel final : public LabModel {
public:
    const std::string &root() const override { return root_; }
    const std::map<std::string, LabStation> &stations() const override { return stations_; }

    std::string root_ = "zuvornsys";
    std::map<std::string, LabStation> stations_;
};

StationState stateOf(const json &value) {
    const std::string text = value.get<std::string>();
    return text == "online" ? StationState::Online : text == "offline" ? StationState::Offline : StationState::Unknown;
}

LabDevice deviceOf(const json &value) {
    LabDevice device;
    device.item = value.at("item").get<std::string>();
    const json &line = value.at("line");
    for (size_t c = 0; c < kLabDeviceColumns && c < line.size(); ++c)
        device.line[c] = line[c].get<std::string>();
    device.line[0] = device.item;
    device.since = value.value("since", "");
    device.properties = value.value("properties", json::object()).dump();
    return device;
}

void setStationState(LabStation &station, const json &value) {
    station.state = stateOf(value.at("state"));
    if (value.contains("since") && !value["since"].is_null())
        station.since = value["since"].get<std::string>();
    else
        station.since.reset();
    station.lost = value.value("lost", false);
}

LabStation stationOf(const json &value) {
    LabStation station;
    station.name = value.at("name").get<std::string>();
    setStationState(station, value);
    station.expertName = value.value("expert_name", "");
    station.expertVersion = value.value("expert_version", "");
    for (const json &device : value.value("devices", json::array())) {
        LabDevice taken = deviceOf(device);
        station.devices[taken.item] = taken;
    }
    return station;
}

void play(const json &line, FakeModel &model, LabOutlet &outlet) {
    const std::string op = line.at("op").get<std::string>();
    if (op == "whole") {
        model.root_ = line.value("root", "zuvornsys");
        model.stations_.clear();
        for (const json &station : line.at("stations")) {
            LabStation taken = stationOf(station);
            model.stations_[taken.name] = taken;
        }
        outlet.whole(model, line.value("first", true));
    } else if (op == "station") {
        const std::string name = line.at("name").get<std::string>();
        LabStation &station = model.stations_[name];
        station.name = name;
        setStationState(station, line);
        LabChange change{station.state == StationState::Online ? LabChange::Kind::StationOnline
                                                               : LabChange::Kind::StationOffline,
                         name, "", nullptr, line.value("time", "")};
        outlet.changed(change, model);
    } else if (op == "arrival" || op == "changed") {
        const std::string name = line.at("station").get<std::string>();
        LabStation &station = model.stations_[name];
        station.name = name;
        LabDevice device = deviceOf(line.at("device"));
        const std::string item = device.item;
        station.devices[item] = device;
        LabChange change{op == "arrival" ? LabChange::Kind::Arrival : LabChange::Kind::Changed, name, item,
                         &station.devices[item], line.value("time", "")};
        outlet.changed(change, model);
    } else if (op == "removal") {
        const std::string name = line.at("station").get<std::string>();
        const std::string item = line.at("item").get<std::string>();
        LabStation &station = model.stations_[name];
        const auto found = station.devices.find(item);
        if (found == station.devices.end())
            return;
        const LabDevice gone = found->second;
        station.devices.erase(found);
        LabChange change{LabChange::Kind::Removal, name, item, &gone, line.value("time", "")};
        outlet.changed(change, model);
    } else if (op == "lost") {
        outlet.connectionLost(line.value("reason", ""));
    }
}

std::string readFile(const std::string &path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

int main(int argc, char **argv) {
    page::ServeSettings settings;
    std::string historyFile;
    bool serve = false;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "fake-lab-feed: " << option << " needs a value\n";
                std::exit(2);
            }
            return argv[++i];
        };
        if (option == "--serve") {
            const auto address = page::parseServeAddress(next());
            if (!address) {
                std::cerr << "fake-lab-feed: --serve needs [ADDR:]PORT\n";
                return 2;
            }
            settings.address = *address;
            serve = true;
        } else if (option == "--serve-any-port") {
            settings.address.port = 0;
            serve = true;
        } else if (option == "--serve-host") settings.address.host = next();
        else if (option == "--serve-password-file") settings.passwordFile = next();
        else if (option == "--serve-cert") settings.certFile = next();
        else if (option == "--serve-key") settings.keyFile = next();
        else if (option == "--serve-open") settings.open = true;
        else if (option == "--history") historyFile = next();
        else if (option == "--max-streams") settings.maxStreams = std::stoul(next());
        else if (option == "--stream-queue") settings.streamQueue = std::stoul(next());
        else {
            std::cerr << "fake-lab-feed: unknown option " << option << '\n';
            return 2;
        }
    }
    if (!serve) {
        std::cerr << "fake-lab-feed: give --serve [ADDR:]PORT or --serve-any-port\n";
        return 2;
    }
    if (const auto fault = page::serveSettingsFault(settings)) {
        std::cerr << "fake-lab-feed: " << *fault << '\n';
        return 2;
    }
    page::PageServices services;
    if (!historyFile.empty())
        services.history = [historyFile](const auto &, const auto &, const auto &) { return readFile(historyFile); };
    page::PageService server(settings, services);
    LabOutlet &outlet = server;
    try {
        server.start();
    } catch (const std::exception &failure) {
        std::cerr << "fake-lab-feed: " << failure.what() << '\n';
        return 1;
    }
    std::cout << "page: " << server.url() << std::endl;
    FakeModel model;
    std::string text;
    while (std::getline(std::cin, text)) {
        if (text.empty())
            continue;
        try {
            const json line = json::parse(text);
            if (line.at("op") == "stop")
                break;
            play(line, model, outlet);
            std::cout << "ok" << std::endl;
        } catch (const std::exception &failure) {
            std::cout << "error " << failure.what() << std::endl;
        }
    }
    server.stopped();
    return 0;
}
