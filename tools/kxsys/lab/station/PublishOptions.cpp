#include "lab/station/PublishOptions.h"

#include "filter/WhereOption.h"
#include "lab/codec/StationName.h"
#include "lab/session/BrokerOptions.h"

namespace kxsys::lab {
namespace {

const CommandOption kReplaceOption{"--replace", false, R"(
  --replace        take the station over from another publisher that has it
                   online (that one stops)
)"};

} // namespace

const std::vector<const CommandOption *> &publishOptionList() {
    static const std::vector<const CommandOption *> kOptions = [] {
        std::vector<const CommandOption *> options = brokerOptions();
        options.push_back(&kWhereOption);
        options.push_back(&kReplaceOption);
        return options;
    }();
    return kOptions;
}

PublishOptions publishOptions(const Invocation &invocation) {
    PublishOptions options;
    options.broker = brokerAccess(invocation);
    options.root = rootTopic(invocation);
    options.station = checkedStation(stationOption(invocation).value_or(hostStationName()));
    options.where = whereConditions(invocation);
    options.replace = invocation.has(kReplaceOption.name);
    return options;
}

} // namespace kxsys::lab
