// Scoped changes of the process environment and working directory for tests.
#pragma once

#include <optional>
#include <string>

namespace img::test {

// Sets (or, with nullopt, unsets) an environment variable; restores the old state when done.
class ScopedEnv {
 public:
  ScopedEnv(const char *name, std::optional<std::string> value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv &) = delete;
  ScopedEnv &operator=(const ScopedEnv &) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// The folder of sample metafiles: IMG_SAMPLES_DIR from the environment when set, otherwise the
// collection beside the source tree.
std::string samplesDir();

// Changes the working directory; returns to the old one when done.
class ScopedCwd {
 public:
  explicit ScopedCwd(const std::string &directory);
  ~ScopedCwd();
  ScopedCwd(const ScopedCwd &) = delete;
  ScopedCwd &operator=(const ScopedCwd &) = delete;

 private:
  std::string old_;
};

}  // namespace img::test
