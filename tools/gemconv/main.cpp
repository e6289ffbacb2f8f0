// gemconv: converts GEM metafiles to SVG, PNG or PDF pictures (or to a trace of the driver
// operations)
// through the libim_gem2 import filter, loaded the way a host application loads it.
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "converter.h"
#include "exit_codes.h"
#include "filter_library.h"

namespace {

using namespace gemconv;
namespace fs = std::filesystem;

constexpr const char *kUsage =
    "usage: gemconv [options] INPUT.gem -o OUTPUT\n"
    "       gemconv [options] -d DIRECTORY INPUT.gem...\n"
    "       gemconv [options] INPUT.gem...        (each written next to its input)\n"
    "\n"
    "Converts GEM metafiles into SVG, PNG or PDF pictures, or into a trace of the drawing\n"
    "operations.\n"
    "\n"
    "options:\n"
    "  -o, --output FILE     write the one input's picture to FILE ('-': standard output)\n"
    "  -d, --directory DIR   write each picture into DIR, named after its input\n"
    "  -f, --format NAME     the driver's device: svg, png, pdf or trace (default: from the\n"
    "                        output's extension, .svg, .png, .pdf, and .trace or .txt for\n"
    "                        trace; else svg)\n"
    "      --dpi N           the resolution of a PNG picture, 1 to 9600 (default 96)\n"
    "      --crop            fit the picture's page to what it draws, strokes whole\n"
    "      --background none|page\n"
    "                        none leaves the page transparent; page (the default) paints it\n"
    "                        in the picture's background colour\n"
    "      --profile FILE    read the filter's settings from this profile file\n"
    "      --setting NAME    use this setting (profile section) instead of the profile's ~Mode\n"
    "      --mode N          switch to the profile's setting for driver mode N\n"
    "      --input KIND      hand the metafile to the filter as a file (default), as a\n"
    "                        memory block, or through a stream procedure: file|memory|stream\n"
    "      --filter PATH     the filter library to load (default: ../lib/libim_gem2.so next to\n"
    "                        this program, else the dynamic loader's search)\n"
    "  -q, --quiet           print no notes, reports or progress; failures only\n"
    "  -h, --help            show this text\n"
    "\n"
    "A progress bar appears on a terminal when an input takes long; Ctrl-C cancels cleanly.\n"
    "\n"
    "exit codes:\n"
    "  0 converted   1 wrong command line   2 input missing or unreadable\n"
    "  3 not a GEM metafile   4 damaged metafile data   5 graphics driver library missing\n"
    "  6 unknown device   7 output not writable   8 out of memory or another failure\n"
    "  130 cancelled\n";

struct CommandLine {
  ConverterSettings settings;
  std::vector<std::string> inputs;
  std::string output;
  std::string directory;
  std::string format;
};

int usageError(const std::string &text) {
  std::fprintf(stderr, "gemconv: %s\n(gemconv --help shows the options)\n", text.c_str());
  return kExitUsage;
}

std::optional<int> parse(int argc, char **argv, CommandLine &line) {
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](std::string &into) -> bool {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    std::string text;
    if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
      line.inputs.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      return kExitSuccess;
    } else if (arg == "-q" || arg == "--quiet") {
      line.settings.quiet = true;
    } else if (arg == "-o" || arg == "--output") {
      if (!value(line.output)) return usageError(arg + " needs a file name");
    } else if (arg == "-d" || arg == "--directory") {
      if (!value(line.directory)) return usageError(arg + " needs a directory");
    } else if (arg == "-f" || arg == "--format") {
      if (!value(line.format) || line.format.empty()) return usageError(arg + " needs a device name");
    } else if (arg == "--dpi") {
      if (!value(text)) return usageError("--dpi needs a number");
      char *end = nullptr;
      const long dpi = std::strtol(text.c_str(), &end, 10);
      if (text.empty() || *end != '\0' || dpi < 1 || dpi > 9600)
        return usageError("--dpi needs a number from 1 to 9600, not " + text);
      line.settings.dpi = static_cast<int>(dpi);
    } else if (arg == "--crop") {
      line.settings.crop = true;
    } else if (arg == "--background") {
      if (!value(text)) return usageError("--background needs none or page");
      if (text == "none") line.settings.transparent = true;
      else if (text == "page") line.settings.transparent = false;
      else return usageError("--background takes none or page, not " + text);
    } else if (arg == "--profile") {
      if (!value(line.settings.profile)) return usageError("--profile needs a file name");
    } else if (arg == "--setting") {
      if (!value(line.settings.setting)) return usageError("--setting needs a name");
    } else if (arg == "--filter") {
      if (!value(line.settings.filterPath)) return usageError("--filter needs a path");
    } else if (arg == "--mode") {
      if (!value(text)) return usageError("--mode needs a number");
      char *end = nullptr;
      const long mode = std::strtol(text.c_str(), &end, 10);
      if (text.empty() || *end != '\0' || mode < INT32_MIN || mode > INT32_MAX)
        return usageError("--mode needs a number, not " + text);
      line.settings.mode = static_cast<int32_t>(mode);
    } else if (arg == "--input") {
      if (!value(text)) return usageError("--input needs file, memory or stream");
      if (text == "file") line.settings.input = InputMode::File;
      else if (text == "memory") line.settings.input = InputMode::Memory;
      else if (text == "stream") line.settings.input = InputMode::Stream;
      else return usageError("--input takes file, memory or stream, not " + text);
    } else {
      return usageError("unknown option " + arg);
    }
  }
  if (line.inputs.empty()) return usageError("no input metafile given");
  if (!line.output.empty() && !line.directory.empty()) return usageError("-o and -d exclude each other");
  if (!line.output.empty() && line.inputs.size() > 1)
    return usageError("-o takes one input; use -d DIRECTORY for several");
  return std::nullopt;
}

// The device an output's extension asks for.
struct ExtensionDevice {
  const char *extension;
  const char *device;
};
constexpr ExtensionDevice kExtensionDevices[] = {
    {".svg", "svg"}, {".png", "png"}, {".pdf", "pdf"}, {".trace", "trace"}, {".txt", "trace"},
};

std::string formatFor(const CommandLine &line) {
  if (!line.format.empty()) return line.format;
  std::string extension = fs::path(line.output).extension().string();
  for (char &c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const ExtensionDevice &entry : kExtensionDevices)
    if (extension == entry.extension) return entry.device;
  return "svg";
}

std::string outputFor(const CommandLine &line, const std::string &input, const std::string &format) {
  if (!line.output.empty()) return line.output;
  fs::path name = fs::path(input).filename();
  name.replace_extension(format == "svg" ? ".svg" : "." + format);
  if (!line.directory.empty()) return (fs::path(line.directory) / name).string();
  return (fs::path(input).parent_path() / name).string();
}

}  // namespace

int main(int argc, char **argv) {
  CommandLine line;
  if (auto done = parse(argc, argv, line)) return *done;
  if (line.settings.filterPath.empty()) line.settings.filterPath = defaultFilterPath();
  line.settings.progressBar = isatty(STDERR_FILENO) != 0;
  if (!line.directory.empty()) {
    std::error_code error;
    if (!fs::is_directory(line.directory, error)) {
      std::fprintf(stderr, "gemconv: cannot write into %s: no such directory\n", line.directory.c_str());
      return kExitOutput;
    }
  }

  Converter converter(line.settings);
  StatusReporter::installInterruptHandler();

  const std::string format = formatFor(line);
  int exitCode = kExitSuccess;
  for (const std::string &input : line.inputs) {
    const int result = converter.convert(input, outputFor(line, input, format), format);
    if (result != kExitSuccess && exitCode == kExitSuccess) exitCode = result;
    if (result == kExitCancelled || converter.cancelled()) return kExitCancelled;
    if (!converter.usable()) break;  // the filter cannot be loaded: no other input can succeed
  }
  return exitCode;
}
