// The four commands of cfbtool; each returns an exit code and reports failures on stderr.
#pragma once

#include <string>

namespace cfbtool {

int listCommand(const std::string &container);
int catCommand(const std::string &container, const std::string &path);
int packCommand(const std::string &output, const std::string &folder);
int unpackCommand(const std::string &container, const std::string &folder);

}  // namespace cfbtool
