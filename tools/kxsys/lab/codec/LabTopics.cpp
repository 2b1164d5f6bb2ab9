/*
 * Builds the topic strings that the lab's stations and readers share, and takes such a topic apart
 * again. Both directions draw the level names from one table, so a changed level name takes effect
 * in building and parsing together. The builders only join their parts and check nothing, which
 * lets the filter functions pass a wildcard as station or item; parsing is strict and gives
 * nothing for a topic that does not fit.
 */
#include "lab/codec/LabTopics.h"

#include "lab/codec/StationName.h"

namespace kxsys::lab {
namespace {

struct KindName {
    TopicKind kind;
    const char *level;
};

constexpr KindName kKinds[] = {{TopicKind::Status, "status"},
                               {TopicKind::Session, "session"},
                               {TopicKind::Device, "devices"},
                               {TopicKind::Events, "events"}};

const char *levelOf(TopicKind kind) {
    for (const KindName &named : kKinds)
        if (named.kind == kind)
            return named.level;
    return "";
}

} // namespace

std::string statusTopic(const std::string &root, const std::string &station) {
    return root + "/" + station + "/" + levelOf(TopicKind::Status);
}

std::string sessionTopic(const std::string &root, const std::string &station) {
    return root + "/" + station + "/" + levelOf(TopicKind::Session);
}

std::string deviceTopic(const std::string &root, const std::string &station, const std::string &item) {
    return root + "/" + station + "/" + levelOf(TopicKind::Device) + "/" + item;
}

std::string eventsTopic(const std::string &root, const std::string &station) {
    return root + "/" + station + "/" + levelOf(TopicKind::Events);
}

std::string statusFilter(const std::string &root, const std::string &station) { return statusTopic(root, station); }

std::string sessionFilter(const std::string &root, const std::string &station) { return sessionTopic(root, station); }

std::string devicesFilter(const std::string &root, const std::string &station) {
    return deviceTopic(root, station, "+");
}

std::optional<LabTopic> parseLabTopic(const std::string &root, const std::string &topic) {
    // The length test keeps topic[root.size()] in range and refuses a bare root; the slash test
    // stops root "lab" from matching "labor/s1/status".
    if (topic.size() <= root.size() + 1 || topic.compare(0, root.size(), root) != 0 || topic[root.size()] != '/')
        return std::nullopt;
    const std::string rest = topic.substr(root.size() + 1);
    const size_t slash = rest.find('/');
    if (slash == std::string::npos)
        return std::nullopt;
    LabTopic parsed{TopicKind::Status, rest.substr(0, slash), {}};
    if (!isStationName(parsed.station))
        return std::nullopt;
    // With "s1/devices/d7" left after the root, the station is "s1", tail is "devices/d7", level
    // "devices" and item "d7"; without a second slash, substr(0, npos) takes the whole tail as
    // level.
    const std::string tail = rest.substr(slash + 1);
    const size_t second = tail.find('/');
    const std::string level = tail.substr(0, second);
    if (level == levelOf(TopicKind::Device)) {
        if (second == std::string::npos)
            return std::nullopt;
        parsed.kind = TopicKind::Device;
        parsed.item = tail.substr(second + 1);
        if (parsed.item.empty() || parsed.item.find('/') != std::string::npos)
            return std::nullopt;
        return parsed;
    }
    // Only devices have a level below them, so "s1/status/x" names nothing here.
    if (second != std::string::npos)
        return std::nullopt;
    for (const KindName &named : kKinds)
        if (level == named.level && named.kind != TopicKind::Device) {
            parsed.kind = named.kind;
            return parsed;
        }
    return std::nullopt;
}

// Empty levels are refused at either end and in the middle; a leading '$' marks topics MQTT sets
// apart for the server.
bool isRootTopic(const std::string &root) {
    if (root.empty() || root.front() == '/' || root.back() == '/' || root.front() == '$')
        return false;
    if (root.find("//") != std::string::npos)
        return false;
    return root.find_first_of("+#") == std::string::npos;
}

} // namespace kxsys::lab
