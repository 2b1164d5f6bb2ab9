#include "vornsim/DeviceFile.h"

#include "devices/FormError.h"

#include <nlohmann/json.hpp>

namespace vornsim {
namespace {

using nlohmann::json;

// Line and column (both from 1) of the character before byte offset `position`, where the
// parser stopped.
std::string lineAndColumn(const std::string &text, size_t position) {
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
    const std::string what = error.what();
    const size_t column = what.find("column ");
    const size_t colon = column == std::string::npos ? std::string::npos : what.find(": ", column);
    return colon == std::string::npos ? what : what.substr(colon + 2);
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
    for (size_t i = 0; i < devices->size(); ++i) {
        try {
            file.devices.push_back(parseDeviceEntry((*devices)[i]));
        } catch (const FormError &error) {
            throw FormError("devices[" + std::to_string(i) + "]: " + error.what());
        }
    }
    return file;
}

} // namespace

DeviceFileResult parseDeviceFile(const std::string &text) {
    DeviceFileResult result;
    try {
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

std::optional<DeviceDescription> parseDeviceText(const std::string &text) {
    try {
        return parseDeviceEntry(json::parse(text));
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace vornsim
