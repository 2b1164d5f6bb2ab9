// Identifiers as text: "{0BE8EF24-2B06-40ED-8087-1A695CC0684D}".
#pragma once

#include <winapi.h>

#include <string>

namespace kxsys {

std::string guidText(const GUID &id);

} // namespace kxsys
