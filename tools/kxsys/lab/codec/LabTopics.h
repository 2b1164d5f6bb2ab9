// The lab's topics, as one table: under ROOT each station has
//   ROOT/STATION/status          retained: online with its expert and device count, or offline
//   ROOT/STATION/session         retained: the online status of the station's last connection,
//                                which its will does not replace: the count of a station that died
//   ROOT/STATION/devices/ITEM    retained: one present device (an empty message deletes it)
//   ROOT/STATION/events          arrivals and removals as they happen
#pragma once

#include <optional>
#include <string>

namespace kxsys::lab {

inline const char *const kDefaultRoot = "zuvornsys";

enum class TopicKind { Status, Session, Device, Events };

std::string statusTopic(const std::string &root, const std::string &station);
std::string sessionTopic(const std::string &root, const std::string &station);
std::string deviceTopic(const std::string &root, const std::string &station, const std::string &item);
std::string eventsTopic(const std::string &root, const std::string &station);

// The subscription filters: one station's (station given) or every station's ("+").
std::string statusFilter(const std::string &root, const std::string &station = "+");
std::string sessionFilter(const std::string &root, const std::string &station = "+");
std::string devicesFilter(const std::string &root, const std::string &station = "+");

struct LabTopic {
    TopicKind kind;
    std::string station;
    std::string item; // for TopicKind::Device
};

// What a topic under ROOT names; nullopt when it is not one of the table's (another level, a
// station name that is not one, an item that is not an item name).
std::optional<LabTopic> parseLabTopic(const std::string &root, const std::string &topic);

// The root must be a topic of one or more levels without wildcards.
bool isRootTopic(const std::string &root);

} // namespace kxsys::lab
