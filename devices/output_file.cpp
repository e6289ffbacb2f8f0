#include "devices/output_file.h"

#include <cstring>

namespace img::devices {

namespace {
constexpr size_t kBufferSize = 64 * 1024;
}

bool OutputFile::open(const char *name) {
  close();
  failed_ = false;
  if (name == nullptr || name[0] == '\0' || std::strcmp(name, "-") == 0) {
    file_ = stdout;
    ownsFile_ = false;
    return true;
  }
  file_ = std::fopen(name, "wb");
  ownsFile_ = file_ != nullptr;
  if (file_ == nullptr) return false;
  // A buffer of our own that holds a whole small picture: it reaches the file in one write,
  // and the C stream need not ask the file for its block size first.
  // (Not zeroed: stdio fills it before anything is written from it.)
  if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(kBufferSize);
  std::setvbuf(file_, buffer_.get(), _IOFBF, kBufferSize);
  return true;
}

void OutputFile::write(std::string_view bytes) {
  if (file_ == nullptr || bytes.empty()) return;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) failed_ = true;
}

bool OutputFile::flush() {
  if (file_ != nullptr && (std::fflush(file_) != 0 || std::ferror(file_) != 0)) failed_ = true;
  return !failed_;
}

bool OutputFile::close() {
  if (file_ == nullptr) return !failed_;
  flush();
  if (ownsFile_ && std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  ownsFile_ = false;
  return !failed_;
}

}  // namespace img::devices
