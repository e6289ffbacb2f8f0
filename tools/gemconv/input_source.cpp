#include "input_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "exit_codes.h"

namespace gemconv {

namespace {

constexpr int32_t kEscapeStreamProcedure = 81;
constexpr uint8_t kGemMarker = 0xFF;
// Stream procedure operations.
constexpr uint32_t kOpOpen = 1, kOpRead = 2, kOpWrite = 3, kOpSeek = 4, kOpClose = 5;
// The memory-stream convention: the bytes, one 0xFF end marker, then zero bytes.
constexpr uint32_t kMemoryTrailer = 1 + 8;

}  // namespace

InputSource::InputSource(std::string path, InputMode mode) : path_(std::move(path)), mode_(mode) {
  standardInput_ = path_ == "-";
  name_ = standardInput_ ? "standard input" : path_;
  if (standardInput_) mode_ = InputMode::Memory;
  // A name the filter's field cannot hold whole is handed over as a stream instead.
  if (mode_ == InputMode::File && path_.size() > kMaxInputName) mode_ = InputMode::Stream;
}

InputSource::~InputSource() {
  detach();
  if (memory_ != nullptr) filter_->globalFree(memory_);
  if (file_ != nullptr) std::fclose(file_);
}

InputLookup lookUpInput(const std::string &path) {
  InputLookup lookup;
  if ((path == "-" ? ::fstat(STDIN_FILENO, &lookup.info) : ::stat(path.c_str(), &lookup.info)) != 0) lookup.error = errno;
  return lookup;
}

bool InputSource::check(const InputLookup &lookup) {
  if (mode_ != InputMode::File) return examine();
  // The lookup alone: a batch of small inputs spends its time in system calls, and the
  // filter opens and reads the file itself. What it then fails on is examined afterwards.
  if (lookup.error != 0) return failed("cannot open " + path_ + ": " + std::strerror(lookup.error), kExitInput);
  return checkSize(lookup.info, S_ISREG(lookup.info.st_mode) ? lookup.info.st_size : 0);
}

bool InputSource::failed(std::string text, int code) {
  error_ = std::move(text);
  exitCode_ = code;
  return false;
}

bool InputSource::checkSize(const struct stat &info, long long length) {
  if (S_ISDIR(info.st_mode)) return failed("cannot read " + name_ + ": " + std::strerror(EISDIR), kExitInput);
  if (length < 0) return failed("cannot read " + name_ + ": " + std::strerror(errno), kExitInput);
  if (static_cast<unsigned long long>(length) > INT32_MAX - kMemoryTrailer)
    return failed(name_ + " is too large for the filter (2 GB at most)", kExitInput);
  size_ = static_cast<uint32_t>(length);
  return true;
}

// Standard input is read to its end at once: a pipe can be read only once, and the filter
// wants to know the input's size.
bool InputSource::readStandardInput() {
  char block[1 << 16];
  for (;;) {
    const ssize_t got = ::read(STDIN_FILENO, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return failed("cannot read standard input: " + std::string(std::strerror(errno)), kExitInput);
    if (got == 0) break;
    if (standardInputBytes_.size() + static_cast<size_t>(got) > INT32_MAX - kMemoryTrailer)
      return failed("standard input is too large for the filter (2 GB at most)", kExitInput);
    standardInputBytes_.append(block, static_cast<size_t>(got));
  }
  const std::string &bytes = standardInputBytes_;
  if (bytes.size() < 2 || static_cast<uint8_t>(bytes[0]) != kGemMarker || static_cast<uint8_t>(bytes[1]) != kGemMarker)
    return failed("standard input is not a GEM metafile (it does not begin with the bytes FF FF)", kExitNotMetafile);
  size_ = static_cast<uint32_t>(bytes.size());
  return true;
}

bool InputSource::examine() {
  if (examined_) return error_.empty();
  examined_ = true;
  if (standardInput_) return readStandardInput();
  // Plain calls rather than a C stream: four are enough.
  const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failed("cannot open " + path_ + ": " + std::strerror(errno), kExitInput);
  struct Closer {
    int fd;
    ~Closer() {
      if (fd >= 0) ::close(fd);
    }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) return failed("cannot read " + path_ + ": " + std::strerror(errno), kExitInput);
  if (S_ISDIR(info.st_mode)) return failed("cannot read " + path_ + ": " + std::strerror(EISDIR), kExitInput);
  unsigned char marker[2] = {};
  const ssize_t got = ::pread(fd, marker, 2, 0);
  if (got < 0) return failed("cannot read " + path_ + ": " + std::strerror(errno), kExitInput);
  if (got < 2 || marker[0] != kGemMarker || marker[1] != kGemMarker)
    return failed(path_ + " is not a GEM metafile (it does not begin with the bytes FF FF)", kExitNotMetafile);
  if (!checkSize(info, S_ISREG(info.st_mode) ? info.st_size : ::lseek(fd, 0, SEEK_END))) return false;
  if (mode_ == InputMode::File) return true;
  // Memory and stream inputs are read through a C stream from the start.
  if (::lseek(fd, 0, SEEK_SET) != 0 || (file_ = ::fdopen(fd, "rb")) == nullptr)
    return failed("cannot read " + path_ + ": " + std::strerror(errno), kExitInput);
  closer.fd = -1;  // the stream owns it now
  return true;
}

bool InputSource::load(const FilterLibrary &filter) {
  filter_ = &filter;
  if (mode_ != InputMode::Memory) return true;
  memory_ = filter.globalAlloc(size_ + kMemoryTrailer);
  auto *bytes = static_cast<unsigned char *>(filter.globalLock(memory_));
  const bool copied = bytes != nullptr && (standardInput_ ? (std::memcpy(bytes, standardInputBytes_.data(), size_), true)
                                                        : std::fread(bytes, 1, size_, file_) == size_);
  if (!copied) {
    error_ = bytes == nullptr ? "out of memory reading " + name_ : "cannot read " + name_;
    exitCode_ = bytes == nullptr ? kExitFailure : kExitInput;
    return false;
  }
  standardInputBytes_.clear();
  standardInputBytes_.shrink_to_fit();
  memoryBytes_ = bytes;
  bytes[size_] = kGemMarker;  // the rest of the block is zero
  return true;
}

const char *InputSource::attach(void *setup, InterpretStructure &interpret, StatusBlock &status) {
  setup_ = setup;
  interpret.inputSizeHint = size_;
  switch (mode_) {
    case InputMode::File:
      return path_.c_str();
    case InputMode::Memory:
      status.inputMemory = memory_;
      return "";
    case InputMode::Stream:
      interpret.hostStreamContext = reinterpret_cast<uintptr_t>(file_);
      filter_->escapeSetup(setup_, kEscapeStreamProcedure, 8, reinterpret_cast<void *>(&streamProcedure));
      streamAttached_ = true;
      return path_.size() > kMaxInputName ? "" : path_.c_str();
  }
  return path_.c_str();
}

bool InputSource::findEnd(MetafileEnd &end) const {
  // The memory block's own end marker is not the metafile's: only its first size_ bytes count.
  if (memoryBytes_ != nullptr) {
    end = findMetafileEnd(memoryBytes_, size_);
    return true;
  }
  return !standardInput_ && findMetafileEnd(path_, end);
}

void InputSource::detach() {
  if (!streamAttached_) return;
  filter_->escapeSetup(setup_, kEscapeStreamProcedure, 8, nullptr);
  streamAttached_ = false;
}

intptr_t InputSource::streamProcedure(void *stream, uint32_t op, void *data, uint32_t count) {
  auto *file = static_cast<FILE *>(stream);
  switch (op) {
    case kOpOpen:
      if (file != nullptr) std::rewind(file);
      return reinterpret_cast<intptr_t>(file);  // the stream value of the later calls
    case kOpRead:
      return file == nullptr ? -1 : static_cast<intptr_t>(std::fread(data, 1, count, file));
    case kOpWrite:
      return 0;  // the input is read-only
    case kOpSeek: {
      if (file == nullptr || data == nullptr || count > 2) return -1;
      const int32_t offset = *static_cast<const int32_t *>(data);
      if (std::fseek(file, offset, static_cast<int>(count)) != 0) return -1;
      return static_cast<intptr_t>(std::ftell(file));
    }
    case kOpClose:
      return 0;
    default:
      return 0;
  }
}

}  // namespace gemconv
