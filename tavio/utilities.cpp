// Small services of the stream library: copying a file, base names, short-lived zero-filled
// allocations, and the library's version text.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "im_gem2/tavio.h"

namespace {

constexpr int32_t kCopyChunk = 4096;

// A writable copy of a name: tavOpen may empty the name it is given.
struct NameCopy {
  char *text;
  explicit NameCopy(const char *name) : text(name != nullptr ? strdup(name) : nullptr) {}
  ~NameCopy() { std::free(text); }
  NameCopy(const NameCopy &) = delete;
  NameCopy &operator=(const NameCopy &) = delete;
};

}  // namespace

extern "C" {

const char tavxxxx_str[32] = "8.4.0";

int32_t tavCopy(const char *sourceName, const char *destinationName) {
  NameCopy source(sourceName), destination(destinationName);
  // A source that cannot be opened reads as empty; the destination is created all the same.
  void *from = tavOpen(source.text, nullptr, TAV_OPEN_READ);
  void *to = tavOpen(destination.text, nullptr, TAV_OPEN_CREATE_WRITE);
  int64_t read = 0, written = 0;
  char chunk[kCopyChunk];
  for (int32_t got; (got = tavRead(from, chunk, kCopyChunk)) > 0;) {  // ends with the source
    read += got;
    const int32_t put = tavWrite(to, chunk, got);
    if (put > 0) written += put;
  }
  tavClose(to);
  tavClose(from);
  const int64_t shortfall = written - read;
  return shortfall < INT32_MIN ? INT32_MIN : static_cast<int32_t>(shortfall);
}

char *s_getname(char *destination, const char *path) {
  if (path == nullptr) {
    destination[0] = 0;
    return destination;
  }
  // A backslash anywhere wins over slashes after it; then a slash; then a drive colon.
  const char *cut = std::strrchr(path, '\\');
  if (cut == nullptr) cut = std::strrchr(path, '/');
  if (cut == nullptr) cut = std::strrchr(path, ':');
  const char *component = cut != nullptr ? cut + 1 : path;
  std::memmove(destination, component, std::strlen(component) + 1);  // path may be destination
  if (char *dot = std::strrchr(destination, '.')) *dot = 0;
  return destination;
}

void *memalloc(uint32_t size) { return std::calloc(1, size != 0 ? size : 1); }

int32_t if_free(void **pointer) {
  if (pointer != nullptr && *pointer != nullptr) {
    std::free(*pointer);
    *pointer = nullptr;
  }
  return 0;
}

}  // extern "C"
