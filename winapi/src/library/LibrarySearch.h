#pragma once
#include <string>
#include <vector>

namespace winapi {

// Where a library name is looked for, in order, as Windows does. An entry without a slash is
// handed to dlopen's own search, the analogue of the system directory.
struct LibrarySearch {
    bool applicationDirectory;
    bool systemSearch;
    bool currentDirectory;
};

LibrarySearch searchForPlainLoad();
// Null flags select the plain load order; the "search" flags select only the places they name.
LibrarySearch searchForFlags(unsigned flags);

// A name with a folder is one candidate, its full path: made absolute from the current directory
// at the time of the load, as Windows does, so that the module's file name stays true when the
// current directory changes later.
std::vector<std::string> candidatePaths(const std::string &name, const LibrarySearch &search);

// The running executable's directory, without the trailing slash; empty if it cannot be read.
std::string executableDirectory();
std::string executablePath();

} // namespace winapi
