// gemconv's command line, read with getopt_long: the settings of the converter, the inputs
// and where their pictures go.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "converter.h"

namespace gemconv {

struct CommandLine {
  ConverterSettings settings;
  std::vector<std::string> inputs;  // "-": standard input
  std::optional<std::string> output;
  std::optional<std::string> directory;
  std::string format;  // empty: from the output's extension
};

// The devices of the graphics driver and the extensions of the files each makes.
struct OutputFormat {
  const char *device;
  const char *extensions[2];  // the first names new pictures
};
inline constexpr OutputFormat kOutputFormats[] = {
    {"svg", {".svg", nullptr}},
    {"png", {".png", nullptr}},
    {"pdf", {".pdf", nullptr}},
    {"trace", {".trace", ".txt"}},
};

// Reads the command line into `line`. An exit code when the program ends here (after
// --help or --version, or with the message of a wrong command line); nothing to go on.
std::optional<int> parseCommandLine(int argc, char **argv, CommandLine &line);

// The device for the pictures: -f, else the one whose extension the output has (svg for an
// output without extension, standard output or a folder of pictures). Empty, with a message
// printed, when the output's extension is no device's.
std::string chooseFormat(const CommandLine &line);

// The extension of the pictures of device `format` (".NAME" for a device not listed above).
std::string extensionFor(const std::string &format);

}  // namespace gemconv
