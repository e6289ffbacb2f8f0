// The seed corpora: each target's seed file registers a function that writes its seeds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace img::fuzz {

class SeedWriter {
 public:
  explicit SeedWriter(std::string directory) : directory_(std::move(directory)) {}
  // Writes one seed named `name` into the target's corpus.
  void add(const std::string &name, const std::vector<uint8_t> &bytes);
  void add(const std::string &name, const std::string &bytes);
  bool failed() const { return failed_; }

 private:
  std::string directory_;
  bool failed_ = false;
};

using SeedFunction = void (*)(SeedWriter &);

struct SeedRegistration {
  SeedRegistration(const char *target, SeedFunction function);
};

// Appends little-endian values, as the fuzz targets' FuzzInput reads them.
inline void putU16(std::vector<uint8_t> &out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void putText(std::vector<uint8_t> &out, const std::string &text) {
  out.push_back(static_cast<uint8_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}

}  // namespace img::fuzz
