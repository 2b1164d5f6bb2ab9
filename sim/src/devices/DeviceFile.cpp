#include "vornsim/DeviceFile.h"

#include "devices/FormError.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <map>

namespace vornsim {
namespace {

using nlohmann::json;

// Line and column (both from 1) of the character before byte offset `position`, where the
// parser stopped.
std::string lineAndColumn(const std::string &text, size_t position) {
    // The parser counts bytes from 1, so the offending one is at position - 1; 0 is kept from
    // wrapping around. For "{", a newline and "x", the error at byte 3 gives "2:1".
    const size_t end = std::min(position > 0 ? position - 1 : 0, text.size());
    size_t line = 1, column = 1;
    for (size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return std::to_string(line) + ":" + std::to_string(column);
}

// The parser's message without its own prefix and position ("...: syntax error ...").
std::string parserMessage(const json::parse_error &error) {
    // Cuts after the first ": " that follows "column "; if either is not found, the whole message
    // is kept.
    const std::string what = error.what();
    const size_t column = what.find("column ");
    const size_t colon = column == std::string::npos ? std::string::npos : what.find(": ", column);
    return colon == std::string::npos ? what : what.substr(colon + 2);
}

constexpr uint32_t kIdAttribute = 0; // values.id

// A left-out id reads as 0, like any other value.
uint32_t idOf(const DeviceDescription &device) {
    const auto found = device.values.find(kIdAttribute);
    return found == device.values.end() ? 0 : found->second;
}

std::string hexWord(uint32_t word) {
    char text[11];
    std::snprintf(text, sizeof text, "0x%08x", unsigned(word));
    return text;
}

// A tree holds one node per identifier: a second entry with the same id would hide the first.
void checkIdIsNew(std::map<uint32_t, size_t> &entryOfId, const DeviceDescription &device, size_t entry) {
    const auto [earlier, isNew] = entryOfId.emplace(idOf(device), entry);
    if (!isNew)
        throw FormError("devices[" + std::to_string(earlier->second) + "] and devices[" + std::to_string(entry) +
                        "] both have id " + hexWord(earlier->first) + ": each device needs an id of its own");
}

DeviceFile readFile(const json &document) {
    if (!document.is_object())
        throw FormError("the file must hold an object");
    DeviceFile file;
    if (const auto version = document.find("version"); version != document.end())
        file.version = parseWord(*version, "version");
    const auto devices = document.find("devices");
    if (devices == document.end() || !devices->is_array())
        throw FormError("\"devices\" must be an array");
    std::map<uint32_t, size_t> entryOfId;
    for (size_t i = 0; i < devices->size(); ++i) {
        try {
            file.devices.push_back(parseDeviceEntry((*devices)[i]));
        } catch (const FormError &error) {
            throw FormError("devices[" + std::to_string(i) + "]: " + error.what());
        }
        checkIdIsNew(entryOfId, file.devices.back(), i);
    }
    return file;
}

} // namespace

DeviceFileResult parseDeviceFile(const std::string &text) {
    DeviceFileResult result;
    try {
        // The file is set only when readFile returns, so a failure leaves it absent and no partial
        // list gets out.
        result.file = readFile(json::parse(text));
    } catch (const json::parse_error &error) {
        result.position = lineAndColumn(text, error.byte);
        result.message = parserMessage(error);
    } catch (const std::exception &error) {
        result.message = error.what();
    }
    return result;
}

std::string DeviceFileResult::report(const std::string &source) const {
    return "zuvornu: " + source + ":" + (position.empty() ? "" : position + ":") + " " + message;
}

// Drops the reason for a failure: bad syntax and bad form both give nullopt.
std::optional<DeviceDescription> parseDeviceText(const std::string &text) {
    try {
        return parseDeviceEntry(json::parse(text));
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace vornsim
