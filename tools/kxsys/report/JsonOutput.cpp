#include "report/JsonOutput.h"

namespace kxsys {

Json identityJson(const ExpertIdentity &identity) {
    return Json{{"id", identity.id}, {"name", identity.name}, {"shortName", identity.shortName},
                {"version", identity.version}};
}

Json reportJson(const ExpertIdentity &identity, const std::vector<DeviceRecord> &devices) {
    Json list = Json::array();
    for (const DeviceRecord &device : devices)
        list.push_back(deviceJson(device));
    return Json{{"expert", identityJson(identity)}, {"devices", std::move(list)}};
}

} // namespace kxsys
