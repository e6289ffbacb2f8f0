#include "platform/replacement_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>

namespace img::platform {

namespace {

// Names already taken (by another writer at the same moment) are tried again with another
// suffix; this many attempts end the search.
constexpr int kNameAttempts = 64;

uint64_t randomBits(int attempt) {
  uint64_t bits = 0;
  if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof bits)) return bits;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (static_cast<uint64_t>(now.tv_nsec) << 20) ^ static_cast<uint64_t>(getpid()) ^
         (static_cast<uint64_t>(attempt) << 48);
}

std::string directoryOf(const std::string &path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

ReplacementFile::~ReplacementFile() {
  if (file_ == nullptr) return;
  std::fclose(file_);
  unlink(path_.c_str());
}

bool ReplacementFile::create(const std::string &target) {
  target_ = target;
  struct stat existing {};
  const bool replacing = stat(target.c_str(), &existing) == 0;
  const std::string directory = directoryOf(target);
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string name = directory + "/.profile-";
    uint64_t bits = randomBits(attempt);
    for (int i = 0; i < 10; ++i, bits /= 36) name += kDigits[bits % 36];
    // A new profile gets what a plain creation gives; a replacement its predecessor's bits,
    // set once the file is ours (fchmod is not subject to the umask).
    const int fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, replacing ? 0600 : 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    path_ = name;
    if (replacing && fchmod(fd, existing.st_mode & 07777) != 0) {
      close(fd);
      unlink(path_.c_str());
      return false;
    }
    file_ = fdopen(fd, "w+");
    if (file_ == nullptr) {
      close(fd);
      unlink(path_.c_str());
      return false;
    }
    return true;
  }
  return false;
}

bool ReplacementFile::commit() {
  if (file_ == nullptr) return false;
  FILE *file = file_;
  file_ = nullptr;
  // The data reaches the disk before the name moves, so a crash leaves the old or the new
  // profile, never a short one.
  bool written = std::fflush(file) == 0 && std::ferror(file) == 0 && fsync(fileno(file)) == 0;
  written = std::fclose(file) == 0 && written;
  if (written && rename(path_.c_str(), target_.c_str()) == 0) return true;
  unlink(path_.c_str());
  return false;
}

}  // namespace img::platform
