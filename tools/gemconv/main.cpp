// gemconv: converts GEM metafiles to SVG pictures (or to a trace of the driver operations)
// through the libim_gem2 import filter, loaded the way a host application loads it.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "command_line.h"
#include "converter.h"
#include "exit_codes.h"
#include "filter_library.h"
#include "output_file.h"
#include "output_names.h"

namespace {

using namespace gemconv;
namespace fs = std::filesystem;

std::string outputFor(const CommandLine &line, const std::string &input, const std::string &extension) {
  if (line.output) return *line.output;
  return pictureName(input, line.directory.has_value(), line.directory.value_or(std::string()), extension);
}

// The files of the inputs, which no output may overwrite, sorted.
std::vector<FileId> inputFiles(const std::vector<std::string> &inputs, const std::vector<InputLookup> &lookups) {
  std::vector<FileId> files;
  for (size_t i = 0; i < inputs.size(); ++i)
    if (lookups[i].error == 0 && (inputs[i] != "-" || S_ISREG(lookups[i].info.st_mode)))
      files.push_back({lookups[i].info.st_dev, lookups[i].info.st_ino});
  std::sort(files.begin(), files.end());  // each output is looked up among them
  return files;
}

// Two inputs whose pictures would have the same name: the batch is refused before anything
// is converted, since one picture would be lost.
bool outputsCollide(const std::vector<std::string> &inputs, const std::vector<std::string> &outputs) {
  std::map<std::string, size_t> firstWith;
  std::error_code error;
  const std::string here = fs::current_path(error).string();
  for (size_t i = 0; i < outputs.size(); ++i) {
    const auto [at, added] = firstWith.emplace(collisionKey(here, outputs[i]), i);
    if (added) continue;
    std::fprintf(stderr, "gemconv: refusing the batch: %s and %s would both be written to %s (nothing was converted)\n",
                 inputs[at->second].c_str(), inputs[i].c_str(), outputs[i].c_str());
    return true;
  }
  return false;
}

}  // namespace

int main(int argc, char **argv) {
  prepareStandardStreams();
  CommandLine line;
  if (auto done = parseCommandLine(argc, argv, line)) return *done;
  const std::string format = chooseFormat(line);
  if (format.empty()) return kExitUsage;
  if (line.settings.filterPath.empty()) line.settings.filterPath = defaultFilterPath();
  line.settings.progressBar = isatty(STDERR_FILENO) != 0;
  // A profile named but not there would silently give the filter's defaults.
  if (const std::string &profile = line.settings.profile; !profile.empty()) {
    struct stat info {};
    const int error = ::stat(profile.c_str(), &info) != 0 ? errno
                      : S_ISDIR(info.st_mode)               ? EISDIR
                      : ::access(profile.c_str(), R_OK) != 0 ? errno
                                                             : 0;
    if (error != 0) {
      std::fprintf(stderr, "gemconv: cannot read the profile %s: %s\n", profile.c_str(), std::strerror(error));
      return kExitInput;
    }
  }
  if (line.directory) {
    std::error_code error;
    if (!fs::is_directory(*line.directory, error)) {
      std::fprintf(stderr, "gemconv: cannot write into %s: no such directory\n", line.directory->c_str());
      return kExitOutput;
    }
  }

  std::vector<std::string> outputs;
  outputs.reserve(line.inputs.size());
  const std::string extension = extensionFor(format);
  for (const std::string &input : line.inputs) outputs.push_back(outputFor(line, input, extension));
  if (outputsCollide(line.inputs, outputs)) return kExitOutput;
  std::vector<InputLookup> lookups;
  for (const std::string &input : line.inputs) lookups.push_back(lookUpInput(input));
  const std::vector<FileId> inputs = inputFiles(line.inputs, lookups);

  Converter converter(line.settings);
  StatusReporter::installInterruptHandler();

  int exitCode = kExitSuccess;
  size_t converted = 0, failed = 0, partial = 0;
  for (size_t i = 0; i < line.inputs.size(); ++i) {
    const Converter::Outcome outcome = converter.convert(line.inputs[i], lookups[i], outputs[i], format, inputs);
    if (outcome.exitCode == kExitCancelled || converter.cancelled()) return kExitCancelled;
    if (outcome.exitCode == kExitSuccess) {
      ++converted;
    } else {
      ++failed;
      partial += outcome.partialPicture;
      if (exitCode == kExitSuccess) exitCode = outcome.exitCode;
    }
    if (!converter.usable()) break;  // the filter cannot be loaded: no other input can succeed
  }
  if (line.inputs.size() > 1 && !line.settings.quiet) {
    std::string summary = std::to_string(converted) + " converted, " + std::to_string(failed) + " failed";
    if (partial > 0) summary += " (" + std::to_string(partial) + " cut short, with the picture of what could be read)";
    if (const size_t left = line.inputs.size() - converted - failed; left > 0)
      summary += ", " + std::to_string(left) + " not tried";
    std::fprintf(stderr, "gemconv: %s\n", summary.c_str());
  }
  return exitCode;
}
