// Writes the seed corpus of every fuzz target: fuzz_seeds OUTPUT_DIRECTORY
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "seed_writer.h"

namespace img::fuzz {

namespace {

// Collects the seed functions by target name and runs them, each with a writer for its own
// directory. Registration happens in constructors of static objects before main, in no fixed order
// between source files, so the map is a local static that exists from its first use.
std::map<std::string, SeedFunction> &registry() {
  static std::map<std::string, SeedFunction> functions;
  return functions;
}

}  // namespace

SeedRegistration::SeedRegistration(const char *target, SeedFunction function) { registry()[target] = function; }

void SeedWriter::add(const std::string &name, const std::vector<uint8_t> &bytes) {
  std::ofstream out(directory_ + "/" + name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A file that couldn't be opened fails the write too, so one test covers both. The flag is never
  // cleared.
  if (!out) failed_ = true;
}

void SeedWriter::add(const std::string &name, const std::string &bytes) {
  add(name, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

}  // namespace img::fuzz

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds OUTPUT_DIRECTORY\n");
    return 1;
  }
  bool failed = false;
  for (const auto &[target, function] : img::fuzz::registry()) {
    const std::string directory = std::string(argv[1]) + "/" + target;
    std::filesystem::create_directories(directory);
    img::fuzz::SeedWriter writer(directory);
    function(writer);
    // The function has already run here, so one failure doesn't stop the remaining targets; it
    // only turns the exit status to 1.
    failed = failed || writer.failed();
  }
  return failed ? 1 : 0;
}
