// The JSON document type of every machine-readable form: members keep the order they were written in.
#pragma once

#include <nlohmann/json.hpp>

namespace kxsys {

using Json = nlohmann::ordered_json;

} // namespace kxsys
