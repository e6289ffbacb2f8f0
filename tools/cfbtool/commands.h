// The four commands of cfbtool; each returns an exit code and reports failures on stderr.
#pragma once

#include <string>

namespace cfbtool {

struct Options {
  std::string output;  // -o: cat's file (standard output when empty)
  bool quiet = false;  // -q: no warnings, only errors
};

int listCommand(const std::string &container, const Options &options);
int catCommand(const std::string &container, const std::string &path, const Options &options);
int packCommand(const std::string &output, const std::string &folder, const Options &options);
int unpackCommand(const std::string &container, const std::string &folder, const Options &options);

}  // namespace cfbtool
