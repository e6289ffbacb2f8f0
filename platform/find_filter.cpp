// The filter search: next to this library first, then along the search list made from
// LD_LIBRARY_PATH and PATH, then the current directory.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "im_gem2/sharedlib.h"
#include "platform/library_path.h"

namespace {

// Candidates next to this library are built in a buffer of this size; a longer one is
// passed over.
constexpr size_t kCandidateCapacity = 1024;

bool opensForReading(const char *path) {
  const int fd = open64(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  return true;
}

// Copies `path` into the caller's buffer when it fits there with its terminator.
bool storeIfFits(char *buffer, size_t capacity, const char *path) {
  const size_t length = std::strlen(path);
  if (length >= capacity) return false;
  std::memcpy(buffer, path, length + 1);
  return true;
}

// A relative path found without the search list gets "./" in front, room permitting.
void markRelative(char *buffer, size_t capacity) {
  if (buffer[0] == '/') return;
  const size_t length = std::strlen(buffer);
  if (length + 3 > capacity) return;
  std::memmove(buffer + 2, buffer, length + 1);
  buffer[0] = '.';
  buffer[1] = '/';
}

// Step one: the directory of this library, or the name as given when the loader cannot tell
// where this library is. 1 found, 0 go on with the search list.
int findNextToUs(char *buffer, size_t capacity, const char *name, size_t nameLength) {
  const char *ownPath = img::platform::ownLibraryPath();
  if (ownPath == nullptr) {
    if (!opensForReading(name)) return 0;
    markRelative(buffer, capacity);
    return 1;
  }
  const char *slash = std::strrchr(ownPath, '/');
  const size_t directoryLength = slash == nullptr ? 0 : static_cast<size_t>(slash - ownPath) + 1;
  if (directoryLength + nameLength >= kCandidateCapacity) return 0;
  char candidate[kCandidateCapacity];
  std::memcpy(candidate, ownPath, directoryLength);
  std::memcpy(candidate + directoryLength, name, nameLength + 1);
  if (!opensForReading(candidate) || !storeIfFits(buffer, capacity, candidate)) return 0;
  markRelative(buffer, capacity);
  return 1;
}

int findAlongSearchList(char *buffer, size_t capacity, const char *name, size_t nameLength) {
  char *list = TokenizePath();
  if (list == nullptr) return 0;
  int found = 0;
  char *state = nullptr;
  // strtok_r skips empty elements and keeps its state here, so searches may run at once.
  for (char *directory = strtok_r(list, ":", &state); directory != nullptr && found == 0;
       directory = strtok_r(nullptr, ":", &state)) {
    const size_t size = std::strlen(directory) + 1 + nameLength + 1;
    char *candidate = static_cast<char *>(std::malloc(size));
    if (candidate == nullptr) continue;
    std::snprintf(candidate, size, "%s/%s", directory, name);
    if (opensForReading(candidate) && storeIfFits(buffer, capacity, candidate)) found = 1;
    std::free(candidate);
  }
  FreePathMem(list);
  return found;
}

const char *environmentOr(const char *variable, const char *fallback) {
  const char *value = std::getenv(variable);
  return value == nullptr ? fallback : value;
}

}  // namespace

extern "C" {

int FindFilter(char *nameBuffer, int16_t capacity) {
  if (nameBuffer == nullptr || capacity <= 0) return 0;
  const auto room = static_cast<size_t>(capacity);
  const size_t nameLength = strnlen(nameBuffer, room);
  if (nameLength == room) return 0;  // no terminated name in the buffer
  // The buffer is rewritten with a result, so the name sought is kept apart.
  char *name = static_cast<char *>(std::malloc(nameLength + 1));
  if (name == nullptr) return 0;
  std::memcpy(name, nameBuffer, nameLength + 1);
  int found = findNextToUs(nameBuffer, room, name, nameLength);
  if (found == 0) found = findAlongSearchList(nameBuffer, room, name, nameLength);
  std::free(name);
  return found;
}

char *TokenizePath(void) {
  const char *libraryPath = environmentOr("LD_LIBRARY_PATH", "/usr/lib");
  const char *path = environmentOr("PATH", "/bin");
  const size_t size = std::strlen(libraryPath) + std::strlen(path) + 4;
  char *list = static_cast<char *>(std::malloc(size));
  if (list == nullptr) return nullptr;
  std::snprintf(list, size, "%s:%s:.", libraryPath, path);
  return list;
}

char *NextPathToken(char *text) { return text + std::strlen(text) + 1; }

void FreePathMem(char *text) { std::free(text); }

}  // extern "C"
