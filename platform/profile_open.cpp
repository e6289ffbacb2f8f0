// Finding and opening profiles: the name as given, and the INIDIR directory.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "im_gem2/profile.h"
#include "im_gem2/tavio.h"
#include "platform/profile_open.h"

namespace {

// The longest INIDIR path INIopen tries.
constexpr size_t kIniDirPathMax = 255;

// INIDIR when it is set and not empty.
const char *profileDirectory() {
  const char *directory = std::getenv("INIDIR");
  return directory != nullptr && directory[0] != '\0' ? directory : nullptr;
}

// directory, a '/' unless it ends in one, and name, into out (of `capacity` bytes); false when
// that does not fit.
bool joinPath(char *out, size_t capacity, const char *directory, const char *name) {
  const size_t directoryLength = std::strlen(directory);
  const bool needsSlash = directory[directoryLength - 1] != '/';
  const int written = std::snprintf(out, capacity, "%s%s%s", directory, needsSlash ? "/" : "", name);
  return written >= 0 && static_cast<size_t>(written) < capacity;
}

void copyCut(char *out, size_t capacity, const char *text) {
  if (capacity == 0) return;
  const size_t length = strnlen(text, capacity - 1);
  std::memmove(out, text, length);
  out[length] = '\0';
}

}  // namespace

namespace img::platform {

void *openProfile(const char *name, uint32_t flags, char *openedPath, size_t capacity) {
  if (name == nullptr) return nullptr;
  char copy[PATH_MAX];
  const size_t length = strnlen(name, sizeof copy);
  if (length == sizeof copy) return nullptr;
  std::memcpy(copy, name, length + 1);
  void *stream = INIopen(copy, static_cast<int32_t>(sizeof copy), flags);
  if (stream != nullptr && openedPath != nullptr) copyCut(openedPath, capacity, copy);
  return stream;
}

}  // namespace img::platform

extern "C" {

void *INIopen(char *name, int32_t capacity, uint32_t flags) {
  // An empty name is no file (and in INIDIR it would name the directory itself).
  if (name == nullptr || name[0] == '\0') return nullptr;
  if (void *stream = tavOpen(name, nullptr, flags)) return stream;
  const char *directory = profileDirectory();
  if (directory == nullptr) return nullptr;
  char path[kIniDirPathMax + 1];
  if (!joinPath(path, sizeof path, directory, name)) return nullptr;
  void *stream = tavOpen(path, nullptr, flags);
  if (stream != nullptr && capacity > 0) copyCut(name, static_cast<size_t>(capacity), path);
  return stream;
}

void INIclose(void *stream) {
  if (stream != nullptr) tavClose(stream);
}

int32_t GetProfileDirectory(char *name, const char *modulePath) {
  constexpr int32_t kFound = 0;
  constexpr int32_t kNotFound = 1;
  // The buffer's size bounds every text here.
  if (name == nullptr || strnlen(name, IMG_PROFILE_PATH_SIZE) == IMG_PROFILE_PATH_SIZE) return kNotFound;
  if (modulePath != nullptr && name[0] == '\0') {
    // The module's base name can be as long as its path.
    const size_t room = std::strlen(modulePath) + 1;
    char *base = static_cast<char *>(std::malloc(room));
    if (base == nullptr) return kNotFound;
    s_getname(base, modulePath);
    const bool fits = std::strlen(base) + 4 < IMG_PROFILE_PATH_SIZE;
    if (fits) std::snprintf(name, IMG_PROFILE_PATH_SIZE, "%s.ini", base);
    std::free(base);
    if (!fits) return kNotFound;
  }
  if (name[0] == '\0') return kNotFound;
  char candidate[IMG_PROFILE_PATH_SIZE];
  const char *directory = profileDirectory();
  // A candidate that does not fit the name buffer is not tried; the name alone is.
  const bool inDirectory = directory != nullptr && std::strlen(directory) < IMG_PROFILE_PATH_SIZE &&
                           joinPath(candidate, sizeof candidate, directory, name);
  const char *tries[] = {inDirectory ? candidate : name, name};
  for (const char *path : tries) {
    if (FILE *file = std::fopen(path, "r")) {
      std::fclose(file);
      if (path != name) std::memcpy(name, path, std::strlen(path) + 1);
      return kFound;
    }
  }
  return kNotFound;
}

}  // extern "C"
