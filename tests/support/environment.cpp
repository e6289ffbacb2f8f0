/*
 * Guards that change process-wide state and put it back in their destructors, so nested ones
 * unwind in reverse order, and the lookup of the sample folder.
 */
#include "support/environment.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace img::test {

namespace {

void setOrUnset(const std::string &name, const std::optional<std::string> &value) {
  if (value) setenv(name.c_str(), value->c_str(), 1);
  else unsetenv(name.c_str());
}

}  // namespace

std::string samplesDir() {
  const char *fromEnvironment = std::getenv("IMG_SAMPLES_DIR");
  // A variable that is set but empty counts as unset; the fallback is the macro of the same name.
  return fromEnvironment != nullptr && *fromEnvironment != '\0' ? fromEnvironment : IMG_SAMPLES_DIR;
}

ScopedEnv::ScopedEnv(const char *name, std::optional<std::string> value) : name_(name) {
  // An unset variable leaves `old_` without a value, so the destructor unsets it again instead of
  // setting it to an empty string.
  if (const char *old = std::getenv(name)) old_ = old;
  setOrUnset(name_, value);
}

ScopedEnv::~ScopedEnv() { setOrUnset(name_, old_); }

ScopedCwd::ScopedCwd(const std::string &directory) : old_(std::filesystem::current_path().string()) {
  if (chdir(directory.c_str()) != 0) throw std::runtime_error("chdir failed: " + directory);
}

ScopedCwd::~ScopedCwd() {
  // A destructor must not throw, and later tests must not run in the wrong folder.
  if (chdir(old_.c_str()) != 0) std::abort();
}

}  // namespace img::test
