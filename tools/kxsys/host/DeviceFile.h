// The simulated runtime's device file: which one this run uses, and a check that it is there and
// parses, made before the module is loaded so that a mistake is named in one clear line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kxsys {

// --devices FILE if given; else ZUVORNU_DEVICES if set; else the bundled examples/lab.json
// (beside the program in examples/, or in the source tree). Throws SetupError when the bundled
// file is needed and cannot be found.
std::string chooseDeviceFile(const std::string &requested);

// Throws SetupError naming the file when it cannot be read, is not valid JSON (with the line and
// column of the fault) or does not have the device file's form (with the entry and key at fault).
void checkDeviceFile(const std::string &path);

// The runtime version the file gives ("version"); nullopt when it gives none or cannot be read.
std::optional<uint32_t> deviceFileVersion(const std::string &path);

// 1-based line and column of a byte offset in a text.
struct TextPosition {
    size_t line;
    size_t column;
};
TextPosition positionOf(const std::string &text, size_t offset);

} // namespace kxsys
