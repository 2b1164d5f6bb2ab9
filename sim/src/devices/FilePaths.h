// Paths as UTF-8 texts: on Windows the environment is read and files are opened through the wide
// functions, so that a device file outside the ANSI code page is found; elsewhere the bytes as
// they are.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

namespace vornsim {

// nullopt when the variable is unset.
std::optional<std::string> environmentText(const char *name);

// fopen(path, "rb") by a UTF-8 path; null when it cannot be opened.
std::FILE *openForReading(const std::string &path);

} // namespace vornsim
