// The file a device writes: a named file, or standard output for "-" or an empty name.
#pragma once

#include <cstdio>
#include <memory>
#include <string_view>

namespace img::devices {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile() { close(); }
  OutputFile(const OutputFile &) = delete;
  OutputFile &operator=(const OutputFile &) = delete;

  // Creates (or replaces) the output; false when it cannot be created.
  bool open(const char *name);
  bool isOpen() const { return file_ != nullptr; }
  void write(std::string_view bytes);
  // True once a write or a flush has failed.
  bool failed() const { return failed_; }
  // Pushes what was written to the file; false when any write so far failed.
  bool flush();
  // Flushes and closes (standard output stays open); false when any write failed.
  bool close();

 private:
  std::FILE *file_ = nullptr;
  std::unique_ptr<char[]> buffer_;
  bool ownsFile_ = false;
  bool failed_ = false;
};

}  // namespace img::devices
