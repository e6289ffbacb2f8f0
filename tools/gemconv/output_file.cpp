#include "output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "status_reporter.h"

namespace gemconv {

namespace {

namespace fs = std::filesystem;

constexpr int kMaxLinks = 40;  // as the kernel follows them
constexpr size_t kCopyBlock = 1 << 20;

std::string reason(int error) { return std::strerror(error); }

// The folder part of a path, as std::filesystem's parent_path gives it ("." for none).
std::string folderOf(const std::string &path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  size_t end = slash;
  while (end > 0 && path[end - 1] == '/') --end;
  return end == 0 ? "/" : path.substr(0, end);
}

// Whether new files can be made in `folder`. A batch writes most of its pictures into one
// folder: the last folder found writable is not asked again (a folder that stops being
// writable meanwhile fails the driver's create, which is reported too).
int folderRefusal(const std::string &folder) {
  static std::string lastWritable;
  if (!lastWritable.empty() && folder == lastWritable) return 0;
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return errno;
  lastWritable = folder;
  return 0;
}

// The file a path names once its symbolic links are followed (a dangling link gives the
// file it would create).
std::string followLinks(std::string path) {
  for (int i = 0; i < kMaxLinks; ++i) {
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) != 0 || !S_ISLNK(entry.st_mode)) return path;
    std::vector<char> target(static_cast<size_t>(entry.st_size > 0 ? entry.st_size : 255) + 1);
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<size_t>(length) >= target.size()) return path;
    const fs::path next(std::string(target.data(), static_cast<size_t>(length)));
    path = next.is_absolute() ? next.string() : (fs::path(folderOf(path)) / next).string();
  }
  return path;
}

bool writeAll(int fd, const char *bytes, size_t size, off_t at, bool positioned) {
  while (size > 0) {
    const ssize_t n = positioned ? ::pwrite(fd, bytes, size, at) : ::write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    bytes += n;
    size -= static_cast<size_t>(n);
    at += n;
  }
  return true;
}

}  // namespace

void prepareStandardStreams() {
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // Open the other way round, so that using the closed stream fails as it would have.
    const int null = ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
    if (null >= 0 && null != fd) {
      ::dup2(null, fd);
      ::close(null);
    }
  }
}

OutputFile::OutputFile(std::string destination) : destination_(std::move(destination)) {}

OutputFile::~OutputFile() {
  if (pending_) ::unlink(ownFile_.c_str());
  if (opened_ >= 0) ::close(opened_);
  if (memory_ >= 0) ::close(memory_);
  StatusReporter::removeOnSecondInterrupt(nullptr);
}

std::string OutputFile::name() const { return destination_ == "-" ? "standard output" : destination_; }

bool OutputFile::fail(const std::string &why) {
  error_ = "cannot write " + name() + ": " + why;
  return false;
}

bool OutputFile::useMemory(Way way) {
  way_ = way;
  memory_ = ::memfd_create("gemconv-picture", MFD_CLOEXEC);
  if (memory_ < 0) return fail("no memory for the picture (" + reason(errno) + ")");
  driverPath_ = "/proc/self/fd/" + std::to_string(memory_);
  return true;
}

void OutputFile::handOver(int fd) {
  // A path the driver's parameter cannot hold is handed over as the name of its descriptor.
  if (ownFile_.size() > kMaxDriverPath && fd >= 0) {
    opened_ = fd;
    driverPath_ = "/proc/self/fd/" + std::to_string(fd);
  } else {
    if (fd >= 0) ::close(fd);
    driverPath_ = ownFile_;
  }
  pending_ = true;
  // Until the picture is complete, even a second Ctrl-C does not leave it behind.
  StatusReporter::removeOnSecondInterrupt(ownFile_.c_str());
}

bool OutputFile::prepare(const std::vector<FileId> &inputs) {
  if (destination_ == "-") return useMemory(Way::kStandardOutput);
  // One look for a new file, the common case; a symbolic link is followed.
  struct stat info {};
  const bool entry = ::lstat(destination_.c_str(), &info) == 0;
  if (!entry && errno != ENOENT) return fail(reason(errno));
  const bool link = entry && S_ISLNK(info.st_mode);
  if (!entry || (link && ::stat(destination_.c_str(), &info) != 0)) {
    if (errno != ENOENT) return fail(reason(errno));
    // A new file; a dangling symbolic link names the file to create.
    target_ = link ? followLinks(destination_) : destination_;
    if (const int refused = folderRefusal(folderOf(target_)); refused != 0) return fail(reason(refused));
    way_ = Way::kNewInPlace;
    ownFile_ = target_;
    int fd = -1;
    if (target_.size() > kMaxDriverPath &&
        (fd = ::open(target_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666)) < 0)
      return fail(reason(errno));
    handOver(fd);
    return true;
  }
  if (S_ISDIR(info.st_mode)) return fail("it is a directory");
  if (std::binary_search(inputs.begin(), inputs.end(), FileId{info.st_dev, info.st_ino})) {
    error_ = "refusing to write " + destination_ + ": it is " + (inputs.size() > 1 ? "one of the inputs" : "the input") +
             " (nothing was written)";
    return false;
  }
  if (::access(destination_.c_str(), W_OK) != 0) return fail(reason(errno));
  target_ = link ? followLinks(destination_) : destination_;
  // Another name of the file, or something else than a file, keeps what it is.
  if (!S_ISREG(info.st_mode) || info.st_nlink > 1 || ::access(folderOf(target_).c_str(), W_OK | X_OK) != 0) {
    target_ = destination_;
    return useMemory(Way::kWriteThrough);
  }
  mode_ = info.st_mode & 07777;
  owner_ = info.st_uid;
  group_ = info.st_gid;
  int fd = -1;
  if (!makeTemporaryBeside(ownFile_, fd)) return false;
  way_ = Way::kReplace;
  handOver(fd);
  return true;
}

// A temporary file in the target's folder with the replaced file's owner and mode.
bool OutputFile::makeTemporaryBeside(std::string &path, int &fd) {
  std::string pattern = (fs::path(folderOf(target_)) / ".gemconv-XXXXXX").string();
  fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return fail("no temporary file can be made beside it (" + reason(errno) + ")");
  path = pattern;
  // The owner where the process may set it (a group of its own at least), then the mode,
  // which a change of owner may have cut.
  if ((owner_ != ::geteuid() || group_ != ::getegid()) && ::fchown(fd, owner_, group_) != 0)
    (void)::fchown(fd, static_cast<uid_t>(-1), group_);
  ::fchmod(fd, mode_);
  return true;
}

bool OutputFile::renameOver(const std::string &temporary) {
  if (::rename(temporary.c_str(), target_.c_str()) != 0) return fail(reason(errno));
  return true;
}

// Copies the picture from memory into `to`. A regular file written in place is changed only
// once room for the whole picture is there: a full disk or the file size limit leaves it
// as it was.
bool OutputFile::copyPicture(int to, bool regularFile) {
  auto failed = [this](int error) { return fail(reason(error)); };
  struct stat info {};
  if (::fstat(memory_, &info) != 0) return failed(errno);
  const auto size = static_cast<size_t>(info.st_size);
  if (regularFile) {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size > limit.rlim_cur)
      return failed(EFBIG);
    if (size > 0 && ::fallocate(to, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS && errno != EINVAL)
      return failed(errno);
  }
  std::vector<char> block(std::min(size, kCopyBlock));
  for (size_t done = 0; done < size;) {
    const ssize_t got = ::pread(memory_, block.data(), std::min(block.size(), size - done), static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return failed(got == 0 ? EIO : errno);
    if (!writeAll(to, block.data(), static_cast<size_t>(got), static_cast<off_t>(done), regularFile))
      return failed(errno);
    done += static_cast<size_t>(got);
  }
  if (regularFile && ::ftruncate(to, static_cast<off_t>(size)) != 0) return failed(errno);
  return true;
}

// Closes a file gemconv wrote; a failure to close (a late write error) fails the copy.
bool OutputFile::closeAfter(int fd, bool copied) {
  if (::close(fd) != 0 && copied) return fail(reason(errno));
  return copied;
}

bool OutputFile::commit() {
  StatusReporter::removeOnSecondInterrupt(nullptr);
  switch (way_) {
    case Way::kNewInPlace:
      pending_ = false;
      return true;
    case Way::kReplace:
      if (!renameOver(ownFile_)) return false;
      pending_ = false;
      return true;
    case Way::kStandardOutput:
      return copyPicture(STDOUT_FILENO, false);
    case Way::kWriteThrough: {
      // No O_TRUNC: a regular file is cut to the picture's size once it is written.
      const int fd = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
      if (fd < 0) return fail(reason(errno));
      struct stat info {};
      const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
      return closeAfter(fd, copyPicture(fd, regular));
    }
  }
  return false;
}

// One byte more at the end of the driver's file shows whether it can grow; the file is then
// cut back to what the driver wrote, since a cut metafile's picture is still kept.
std::string OutputFile::writeFailure() const {
  const int held = memory_ >= 0 ? memory_ : opened_;
  const int fd = held >= 0 ? held : ::open(driverPath_.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? "" : reason(errno);
  struct stat info {};
  int error = 0;
  if (::fstat(fd, &info) != 0) {
    error = errno;
  } else if (::pwrite(fd, "\n", 1, info.st_size) != 1) {
    error = errno;
  } else if (::ftruncate(fd, info.st_size) != 0) {
    error = errno;
  }
  if (held < 0) ::close(fd);
  return error == 0 ? "" : reason(error);
}

}  // namespace gemconv
