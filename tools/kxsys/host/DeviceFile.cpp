/*
 * Picks the device file by precedence and checks it in stages: the kind of path, the read, the
 * JSON syntax, then the form the runtime expects. The syntax pass comes before the form because
 * its exception carries a byte offset, which positionOf() turns into a line and column.
 * checkDeviceFile() throws at the first fault, while deviceFileVersion() reads the file afresh and
 * answers nullopt instead.
 */
#include "host/DeviceFile.h"

#include "KxsysError.h"
#include "host/Environment.h"
#include "host/FileSystem.h"
#include "host/ProgramLocation.h"

#include "vornsim/DeviceFile.h"

#include <nlohmann/json.hpp>


namespace kxsys {
namespace {

constexpr const char kBundledLab[] = "lab.json";

std::string bundledLab() {
    const std::string path = companionPath(Companion::Examples, kBundledLab);
    if (!fileExists(path))
        throw SetupError("bundled device file not found: " + path + " (use --devices FILE)");
    return path;
}

std::string readWholeFile(const std::string &path) {
    switch (pathKind(path)) {
    case PathKind::Missing: throw SetupError("device file not found: " + path);
    case PathKind::Folder: throw SetupError("device file " + path + " is a folder, not a file");
    case PathKind::File: break;
    }
    // The file can still be unreadable, or gone since the kind was tested, so the read has a
    // message of its own.
    std::optional<std::string> text = readFile(path);
    if (!text)
        throw SetupError("device file cannot be read: " + path);
    return std::move(*text);
}

// nlohmann's own message, without its "[json.exception.parse_error.101] parse error at ...: " head.
std::string parseReason(const std::string &what) {
    const size_t colon = what.find(": ");
    return colon == std::string::npos ? what : what.substr(colon + 2);
}

} // namespace

std::string chooseDeviceFile(const std::string &requested) {
    if (!requested.empty())
        return requested;
    // A variable that is set but empty counts as unset.
    const std::string fromEnvironment = environmentValue(kDevicesVariable);
    if (!fromEnvironment.empty())
        return fromEnvironment;
    return bundledLab();
}

void checkDeviceFile(const std::string &path) {
    const std::string text = readWholeFile(path);
    try {
        const nlohmann::json parsed = nlohmann::json::parse(text);
        (void)parsed;
    } catch (const nlohmann::json::parse_error &error) {
        // The parser's byte count is one past the offending character.
        const TextPosition at = positionOf(text, error.byte > 0 ? error.byte - 1 : 0);
        throw SetupError("device file " + path + " is not valid JSON: line " + std::to_string(at.line) +
                         ", column " + std::to_string(at.column) + ": " + parseReason(error.what()));
    }
    const vornsim::DeviceFileResult form = vornsim::parseDeviceFile(text);
    if (!form.file)
        throw SetupError("device file " + path + ": " + form.message);
}

std::optional<uint32_t> deviceFileVersion(const std::string &path) {
    const std::optional<std::string> text = readFile(path);
    if (!text)
        return std::nullopt;
    const vornsim::DeviceFileResult form = vornsim::parseDeviceFile(*text);
    return form.file ? form.file->version : std::nullopt;
}

TextPosition positionOf(const std::string &text, size_t offset) {
    TextPosition at{1, 1};
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++at.line;
            at.column = 1;
        } else {
            ++at.column;
        }
    }
    return at;
}

} // namespace kxsys
