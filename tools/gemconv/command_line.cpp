/*
 * Turns argv into a CommandLine and settles which driver device and file extension the pictures
 * get. Parsing runs in two stages: options are stored one by one as getopt_long delivers them,
 * then rules that need the whole line, such as -o against the number of inputs, are checked once
 * the inputs are known. A wrong line prints one message on stderr and yields kExitUsage.
 * chooseFormat and extensionFor work afterwards from the filled structure and the kOutputFormats
 * table, so the parser itself accepts any non-empty device name. getopt's global variables carry
 * the scan's state, so parsing is not reentrant.
 */
#include "command_line.h"

#include <getopt.h>
#include <strings.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "exit_codes.h"

namespace gemconv {

namespace {

// The dpi range, the extensions, the default device and the exit codes are repeated here by hand;
// a change to the parser, kOutputFormats or exit_codes.h has to be made here as well.
constexpr const char *kUsage =
    "usage: gemconv [options] INPUT.gem -o OUTPUT\n"
    "       gemconv [options] -d DIRECTORY INPUT.gem...\n"
    "       gemconv [options] INPUT.gem...        (each written next to its input)\n"
    "\n"
    "Converts GEM metafiles into SVG, PNG or PDF pictures, or into a trace of the drawing\n"
    "operations.\n"
    "An INPUT of '-' is standard input.\n"
    "\n"
    "options:\n"
    "  -o, --output=FILE     write the one input's picture to FILE ('-': standard output)\n"
    "  -d, --directory=DIR   write each picture into DIR, named after its input\n"
    "  -f, --format=NAME     the driver's device: svg, png, pdf or trace (default: from the\n"
    "                        output's extension, .svg, .png, .pdf, and .trace or .txt for\n"
    "                        trace; svg without an extension)\n"
    "      --dpi=N           the resolution of a PNG picture, 1 to 9600 (default 96)\n"
    "      --crop            fit the picture's page to what it draws, strokes whole\n"
    "      --background=none|page\n"
    "                        none leaves the page transparent; page (the default) paints it\n"
    "                        in the picture's background colour\n"
    "      --profile=FILE    read the filter's settings from this profile file\n"
    "      --setting=NAME    use this setting (profile section) instead of the profile's ~Mode\n"
    "      --mode=N          switch to the profile's setting for driver mode N\n"
    "      --input=KIND      hand the metafile to the filter as a file (default), as a\n"
    "                        memory block, or through a stream procedure: file|memory|stream\n"
    "      --filter=PATH     the filter library to load (default: the one installed with\n"
    "                        this program, else the dynamic loader's search)\n"
    "  -q, --quiet           print no notes, warnings, reports or progress; failures only\n"
    "  -h, --help            show this text\n"
    "      --version         show the program's version\n"
    "\n"
    "A progress bar appears on a terminal when an input takes long; Ctrl-C cancels cleanly.\n"
    "\n"
    "exit codes (a batch ends with the code of its first failure):\n"
    "    0 converted                      5 graphics driver library missing\n"
    "    1 wrong command line             6 unknown device\n"
    "    2 input or profile unreadable    7 output not writable, or refused\n"
    "    3 not a GEM metafile             8 out of memory or another failure\n"
    "    4 damaged or cut metafile data 130 cancelled\n";

// Values of the options that have no short form.
enum LongOnly : int { kProfile = 256, kSetting, kMode, kInput, kFilter, kVersion, kCrop, kBackground, kDpi };

// The null flag pointers make getopt_long return the last field of an entry. Options without a
// short form use values from 256 up, which cannot collide with a character such as 'o'. The
// all-zero entry ends the table.
constexpr option kOptions[] = {
    {"output", required_argument, nullptr, 'o'},  {"directory", required_argument, nullptr, 'd'},
    {"format", required_argument, nullptr, 'f'},  {"quiet", no_argument, nullptr, 'q'},
    {"help", no_argument, nullptr, 'h'},          {"profile", required_argument, nullptr, kProfile},
    {"setting", required_argument, nullptr, kSetting}, {"mode", required_argument, nullptr, kMode},
    {"input", required_argument, nullptr, kInput}, {"filter", required_argument, nullptr, kFilter},
    {"version", no_argument, nullptr, kVersion},  {"crop", no_argument, nullptr, kCrop},
    {"background", required_argument, nullptr, kBackground}, {"dpi", required_argument, nullptr, kDpi},
    {nullptr, 0, nullptr, 0},
};

// Returns the exit code so that a caller can print and leave in one statement.
int usageError(const std::string &text) {
  std::fprintf(stderr, "gemconv: %s\n(gemconv --help shows the options)\n", text.c_str());
  return kExitUsage;
}

// What an option wants as its value, for the message when it is missing or empty.
const char *valueOf(int option) {
  switch (option) {
    case 'o': return "-o needs a file name";
    case 'd': return "-d needs a directory";
    case 'f': return "-f needs a device name (svg, png, pdf or trace)";
    case kProfile: return "--profile needs a file name";
    case kSetting: return "--setting needs a name";
    case kMode: return "--mode needs a number";
    case kInput: return "--input needs file, memory or stream";
    case kFilter: return "--filter needs a path";
    case kBackground: return "--background needs none or page";
    case kDpi: return "--dpi needs a number";
    default: return "an option needs a value";
  }
}

// Builds the text for chooseFormat's message from the table: "svg (.svg), png (.png), pdf (.pdf),
// trace (.trace or .txt)".
std::string formatList() {
  std::string list;
  for (const OutputFormat &format : kOutputFormats) {
    list += list.empty() ? "" : ", ";
    list += std::string(format.device) + " (" + format.extensions[0];
    // Comparing pointers is enough to skip the extension already written, since it is the same
    // array element; the null test passes over unused slots.
    for (const char *other : format.extensions)
      if (other != nullptr && other != format.extensions[0]) list += std::string(" or ") + other;
    list += ")";
  }
  return list;
}

}  // namespace

// Values go into `line` as they are met: a repeated option overrides its earlier value, and after
// an error `line` is partly filled. Inputs are appended, so `line` should start out empty.
std::optional<int> parseCommandLine(int argc, char **argv, CommandLine &line) {
  opterr = 0;  // the messages are gemconv's own
  optind = 1;
  for (;;) {
    const int previous = optind;
    // The leading ':' makes a missing value come back as ':' instead of '?', which gives it its
    // own message below.
    const int option = getopt_long(argc, argv, ":o:d:f:qh", kOptions, nullptr);
    if (option == -1) break;
    // optarg is null for options without a value, and a std::string cannot be built from null.
    const std::string value = optarg != nullptr ? optarg : "";
    switch (option) {
      case 'h':
        std::fputs(kUsage, stdout);
        // Leaves at once, so mistakes after --help go unnoticed, while one before it has already
        // ended the run.
        return kExitSuccess;
      case kVersion:
        std::printf("gemconv %s\n", GEMCONV_VERSION);
        return kExitSuccess;
      case 'q':
        line.settings.quiet = true;
        break;
      case 'o':
      case 'd':
      case 'f':
      case kProfile:
      case kFilter:
        // An explicit empty value, as in --directory=, reaches this point because getopt counts it
        // as given. The message becomes "-d needs a directory, not an empty text".
        if (value.empty()) return usageError(std::string(valueOf(option)) + ", not an empty text");
        if (option == 'o') line.output = value;
        if (option == 'd') line.directory = value;
        if (option == 'f') line.format = value;
        if (option == kProfile) line.settings.profile = value;
        if (option == kFilter) line.settings.filterPath = value;
        break;
      case kSetting:
        // Empty is accepted here: Converter::start passes an empty setting as null, the same as
        // when the option is absent.
        line.settings.setting = value;
        break;
      case kCrop:
        line.settings.crop = true;
        break;
      case kBackground:
        if (value == "none") line.settings.transparent = true;
        else if (value == "page") line.settings.transparent = false;
        else return usageError("--background takes none or page, not " + value);
        break;
      case kDpi: {
        char *end = nullptr;
        // strtol reports overflow only through errno and does not clear it on success, so an old
        // value would look like a failure.
        errno = 0;
        const long dpi = std::strtol(value.c_str(), &end, 10);
        // *end rejects trailing text: "150x" stops at the x. 1 and 9600 themselves pass.
        if (value.empty() || *end != '\0' || errno != 0 || dpi < 1 || dpi > 9600)
          return usageError("--dpi needs a number from 1 to 9600, not " + value);
        // Accepted with any device, but ConverterSettings::deviceName adds it for png alone,
        // giving "png;dpi=150".
        line.settings.dpi = static_cast<int>(dpi);
        break;
      }
      case kMode: {
        char *end = nullptr;
        errno = 0;
        const long mode = std::strtol(value.c_str(), &end, 10);
        // The empty test matters here, because strtol turns "" into 0, a valid mode. The explicit
        // limits matter where long has 64 bits: 2147483648 parses without error but does not fit
        // int32_t. Negative numbers pass.
        if (value.empty() || *end != '\0' || errno != 0 || mode < INT32_MIN || mode > INT32_MAX)
          return usageError("--mode needs a number, not " + value);
        line.settings.mode = static_cast<int32_t>(mode);
        break;
      }
      case kInput:
        // For standard input this choice has no effect; InputSource switches "-" to memory.
        if (value == "file") line.settings.input = InputMode::File;
        else if (value == "memory") line.settings.input = InputMode::Memory;
        else if (value == "stream") line.settings.input = InputMode::Stream;
        else return usageError("--input takes file, memory or stream, not " + value);
        break;
      case ':':
        // After ':' optopt holds the code of the option lacking its value, for long options the
        // table value, so valueOf can look up both kinds.
        return usageError(valueOf(optopt));
      default: {  // '?': an option gemconv does not have
        const std::string text = optopt != 0 ? std::string("-") + static_cast<char>(optopt) : argv[previous];
        return usageError("unknown option " + text.substr(0, text.find('=')));
      }
    }
  }
  // optind now points at the first argument that is not an option. A lone "-" counts as such, and
  // so does whatever follows "--".
  for (int i = optind; i < argc; ++i) line.inputs.emplace_back(argv[i]);

  if (line.inputs.empty()) return usageError("no input metafile given");
  if (line.output && line.directory) return usageError("-o and -d exclude each other");
  if (line.output && line.inputs.size() > 1) return usageError("-o takes one input; use -d DIRECTORY for several");
  size_t standardInputs = 0;
  // Each comparison adds 0 or 1, so this counts the "-" inputs.
  for (const std::string &input : line.inputs) standardInputs += input == "-";
  if (standardInputs > 1) return usageError("standard input ('-') can be read only once");
  // Also refuses "-" with -d, since pictures there are named after their inputs and standard input
  // has no name.
  if (standardInputs == 1 && !line.output)
    return usageError("the picture of standard input needs a name: -o FILE, or -o - for standard output");
  return std::nullopt;
}

// The match is case-sensitive: "trace" gives ".trace", its first extension, while "PNG" matches no
// entry and gives ".PNG".
std::string extensionFor(const std::string &format) {
  for (const OutputFormat &f : kOutputFormats)
    if (format == f.device) return f.extensions[0];
  return "." + format;  // a device gemconv does not know yet: the driver decides
}

std::string chooseFormat(const CommandLine &line) {
  // -f wins and is passed on unchecked, so a device missing from the table can still reach the
  // driver.
  if (!line.format.empty()) return line.format;
  // The first table entry is the default device; reordering kOutputFormats would change it from
  // svg.
  if (!line.output || *line.output == "-") return kOutputFormats[0].device;
  // Only the last suffix counts: "a.b.PNG" gives ".PNG", which matches png below without regard to
  // case. A file named just ".svg" has no extension and takes the default, whereas "out." yields
  // "." and is refused.
  const std::string extension = std::filesystem::path(*line.output).extension().string();
  if (extension.empty()) return kOutputFormats[0].device;
  for (const OutputFormat &f : kOutputFormats)
    for (const char *known : f.extensions)
      if (known != nullptr && strcasecmp(extension.c_str(), known) == 0) return f.device;
  std::fprintf(stderr,
               "gemconv: cannot write %s: no format makes %s files; the formats are %s "
               "(-f chooses one whatever the name)\n",
               line.output->c_str(), extension.c_str(), formatList().c_str());
  return "";
}

}  // namespace gemconv
