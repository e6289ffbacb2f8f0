#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "status_reporter.h"

namespace gemconv {

namespace {

namespace fs = std::filesystem;

mode_t currentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

std::string describeErrno(int error) { return std::strerror(error); }

}  // namespace

OutputFile::OutputFile(std::string destination) : destination_(std::move(destination)) {
  standardOutput_ = destination_ == "-";
  if (standardOutput_) driverPath_ = "-";
}

OutputFile::~OutputFile() {
  if (pending_) ::unlink(driverPath_.c_str());
  StatusReporter::removeOnSecondInterrupt(nullptr);
}

bool OutputFile::createIn(const std::string &directory) {
  std::string pattern = (fs::path(directory) / ".gemconv-XXXXXX").string();
  if (pattern.size() > kMaxDriverPath) return false;
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) {
    error_ = describeErrno(errno);
    return false;
  }
  // The finished file gets the permissions a plain creation would give it.
  ::fchmod(fd, 0666 & ~currentUmask());
  ::close(fd);
  driverPath_ = name.data();
  pending_ = true;
  StatusReporter::removeOnSecondInterrupt(driverPath_.c_str());
  return true;
}

bool OutputFile::prepare() {
  if (standardOutput_) return true;
  const fs::path target(destination_);
  // One lstat tells a new destination, an existing one and a folder apart (a symbolic link
  // is followed to learn whether it names a folder).
  struct stat entry {};
  const bool present = ::lstat(target.c_str(), &entry) == 0;
  const int missing = present ? 0 : errno;
  struct stat followed {};
  const bool linkExists = present && S_ISLNK(entry.st_mode) && ::stat(target.c_str(), &followed) == 0;
  if (present && (S_ISDIR(entry.st_mode) || (linkExists && S_ISDIR(followed.st_mode)))) {
    error_ = "cannot write " + destination_ + ": it is a directory";
    return false;
  }
  const fs::path parent = target.has_parent_path() ? target.parent_path() : fs::path(".");
  if (::access(parent.c_str(), W_OK | X_OK) != 0) {
    error_ = "cannot write " + destination_ + ": " + describeErrno(errno);
    return false;
  }
  const bool exists = present && (!S_ISLNK(entry.st_mode) || linkExists);
  if (exists && ::access(target.c_str(), W_OK) != 0) {
    error_ = "cannot write " + destination_ + ": " + describeErrno(errno);
    return false;
  }
  // A new file whose path fits is written in place: no file can be lost, the destructor
  // removes it when the run fails, and it is created once (a temporary file made in advance
  // and truncated by the driver's opening makes ext4 write it out at its closing, which
  // costs more than the whole conversion of a small input).
  if (!present && missing == ENOENT && destination_.size() <= kMaxDriverPath) {
    driverPath_ = destination_;
    inPlace_ = pending_ = true;
    // Until the picture is complete, even a second Ctrl-C does not leave it behind.
    StatusReporter::removeOnSecondInterrupt(driverPath_.c_str());
    return true;
  }
  if (createIn(parent.string())) return true;
  // The destination's folder gives too long a path: write in the temporary folder and move.
  const char *tmp = std::getenv("TMPDIR");
  if ((tmp != nullptr && *tmp != '\0' && createIn(tmp)) || createIn("/tmp")) return true;
  error_ = "cannot write " + destination_ + ": no temporary file could be created" +
           (error_.empty() ? "" : " (" + error_ + ")");
  return false;
}

bool OutputFile::commit() {
  if (standardOutput_) return true;
  if (inPlace_) {
    StatusReporter::removeOnSecondInterrupt(nullptr);
    pending_ = false;
    return true;
  }
  if (::rename(driverPath_.c_str(), destination_.c_str()) == 0) {
    StatusReporter::removeOnSecondInterrupt(nullptr);
    pending_ = false;
    return true;
  }
  if (errno != EXDEV) {
    error_ = "cannot write " + destination_ + ": " + describeErrno(errno);
    return false;
  }
  // A temporary file on another file system is copied into place.
  std::error_code copyError;
  fs::copy_file(driverPath_, destination_, fs::copy_options::overwrite_existing, copyError);
  if (copyError) {
    error_ = "cannot write " + destination_ + ": " + copyError.message();
    return false;
  }
  return true;  // the destructor removes the temporary copy
}

}  // namespace gemconv
