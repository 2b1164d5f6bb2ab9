// Where the running program lies, so that the module and the bundled examples are found whatever
// the current folder: beside the program in a build tree, in the installed layout relative to it.
#pragma once

#include <string>

namespace kxsys {

// The folder of the running executable, without a trailing separator; empty if unknown.
std::string programDirectory();

// dir + separator + name; name alone when dir is empty.
std::string joinPath(const std::string &dir, const std::string &name);

bool fileExists(const std::string &path);

// What kxsys brings along: the module (with its runtime), and the bundled device files.
enum class Companion { Module, Examples };

// The path of a file that kxsys brings along. In a build tree, and in a Windows station's folder,
// a module lies beside the program and an example in examples/ beside it; installed on Linux,
// they lie in PREFIX/lib/zuvornsys/ and PREFIX/share/zuvornsys/examples/ for PREFIX/bin/kxsys.
// The first of the two that exists; when neither does, the one beside the program, to be named.
std::string companionPath(Companion kind, const std::string &name);

} // namespace kxsys
