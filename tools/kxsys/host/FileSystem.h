// Files by UTF-8 path: on Windows through the wide functions, so that a path outside the ANSI
// code page is found; elsewhere the path's bytes as they are.
#pragma once

#include <optional>
#include <string>

namespace kxsys {

enum class PathKind { Missing, File, Folder };

PathKind pathKind(const std::string &path);

// The whole file; nullopt when it cannot be opened or read.
std::optional<std::string> readFile(const std::string &path);

// At most `size` bytes from the start of the file (fewer when it is shorter); nullopt when it
// cannot be opened.
std::optional<std::string> readFileStart(const std::string &path, size_t size);

} // namespace kxsys
