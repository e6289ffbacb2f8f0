#include "output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace cfbtool {

namespace {

std::string parentOf(const std::string &path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a path names once symbolic links are followed; the path itself when it names
// nothing yet. A link whose target does not exist yet gives that target. *exists tells
// whether the target is there, with what it is in *info.
bool resolve(const std::string &path, std::string *target, struct stat *info, bool *exists) {
  std::string at = path;
  for (int links = 0; links < 40; ++links) {
    *exists = lstat(at.c_str(), info) == 0;
    if (!*exists && errno != ENOENT) return false;
    if (!*exists || !S_ISLNK(info->st_mode)) {
      *target = at;
      return true;
    }
    std::vector<char> text(PATH_MAX + 1);
    const ssize_t length = readlink(at.c_str(), text.data(), PATH_MAX);
    if (length < 0) return false;
    const std::string link(text.data(), static_cast<size_t>(length));
    at = link.front() == '/' ? link : parentOf(at) + "/" + link;
  }
  errno = ELOOP;
  return false;
}

}  // namespace

OutputFile::~OutputFile() {
  if (!inPlace_ && !committed_ && !temporary_.empty()) unlink(temporary_.c_str());
}

bool OutputFile::prepare(const std::string &destination, std::string *why) {
  struct stat info;
  bool exists = false;
  if (!resolve(destination, &target_, &info, &exists)) {
    *why = std::strerror(errno);
    return false;
  }
  const mode_t mask = umask(0);
  umask(mask);
  mode_t mode = 0666 & ~mask;
  if (exists) {
    if (!S_ISREG(info.st_mode)) {
      inPlace_ = true;  // a device or a FIFO takes the bytes as they come
      return true;
    }
    mode = info.st_mode & 07777;
  }
  const size_t slash = target_.find_last_of('/');
  const std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  std::string name = parentOf(target_) + "/." + base + ".cfbtool-XXXXXX";
  const int fd = mkstemp(name.data());
  if (fd < 0) {
    *why = std::strerror(errno);
    return false;
  }
  temporary_ = name;
  const bool moded = fchmod(fd, mode) == 0;
  const int error = errno;
  close(fd);
  if (!moded) {
    *why = std::strerror(error);
    return false;
  }
  return true;
}

bool OutputFile::commit(std::string *why) {
  if (inPlace_) return true;
  if (rename(temporary_.c_str(), target_.c_str()) != 0) {
    *why = std::strerror(errno);
    return false;
  }
  committed_ = true;
  return true;
}

}  // namespace cfbtool
