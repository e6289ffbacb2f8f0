#include "metafile_end.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gemconv {

namespace {

constexpr unsigned char kEndMarker = 0xFF;
constexpr size_t kHeadBytes = 8;
constexpr size_t kReadWhole = 64 * 1024;

int16_t word(const unsigned char *at) { return static_cast<int16_t>(at[0] | at[1] << 8); }

}  // namespace

MetafileEnd findMetafileEnd(const unsigned char *bytes, size_t size) {
  // The header's length in words is its third byte; the records follow it.
  if (size < 4) return MetafileEnd::kCutHeader;
  size_t at = 2 * size_t{bytes[2]};
  if (at > size) return MetafileEnd::kCutHeader;
  while (at < size) {
    // The end record is its marker and one more byte.
    if (bytes[at] == kEndMarker) return size - at >= 2 ? MetafileEnd::kEndRecord : MetafileEnd::kCutRecord;
    if (size - at < kHeadBytes) return MetafileEnd::kCutRecord;
    const int64_t data = 4 * int64_t{word(bytes + at + 2)} + 2 * int64_t{word(bytes + at + 4)};
    const size_t length = kHeadBytes + static_cast<size_t>(data < 0 ? 0 : data);
    if (size - at < length) return MetafileEnd::kCutRecord;
    at += length;
  }
  return MetafileEnd::kNoEndRecord;
}

bool findMetafileEnd(const std::string &path, MetafileEnd &end) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // Most metafiles are small: one read of them whole is the cheapest look.
  static unsigned char small[kReadWhole];
  const ssize_t got = ::read(fd, small, sizeof small);
  bool found = got >= 0 && static_cast<size_t>(got) < sizeof small;
  if (found) {
    end = findMetafileEnd(small, static_cast<size_t>(got));
  } else if (struct stat info {}; got >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    const auto size = static_cast<size_t>(info.st_size);
    if (void *bytes = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0); bytes != MAP_FAILED) {
      end = findMetafileEnd(static_cast<const unsigned char *>(bytes), size);
      ::munmap(bytes, size);
      found = true;
    }
  }
  ::close(fd);
  return found;
}

}  // namespace gemconv
