// A device file: the whole set of devices and, optionally, the runtime version.
#pragma once

#include "vornsim/DeviceDescription.h"

#include <optional>
#include <string>
#include <vector>

namespace vornsim {

struct DeviceFile {
    std::optional<uint32_t> version;
    std::vector<DeviceDescription> devices;
};

struct DeviceFileResult {
    std::optional<DeviceFile> file; // absent when the text is unusable
    std::string position;           // "<line>:<column>" of a syntax error, else empty
    std::string message;

    // "zuvornu: <source>:<line>:<column>: <message>", without the position for form errors.
    std::string report(const std::string &source) const;
};

DeviceFileResult parseDeviceFile(const std::string &text);

// One device entry in the file's form, alone; nullopt when it does not parse or fit.
std::optional<DeviceDescription> parseDeviceText(const std::string &text);

} // namespace vornsim
