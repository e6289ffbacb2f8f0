// A file written under a temporary name beside its destination and moved into place only when
// it is complete, so that a failed run leaves the destination as it was. A symbolic link is
// followed (its target is replaced); an existing file keeps its mode; a destination that is
// not a regular file (a device, a FIFO) is written in place.
#pragma once

#include <string>

namespace cfbtool {

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile &) = delete;
  OutputFile &operator=(const OutputFile &) = delete;
  ~OutputFile();  // removes the temporary file unless it was moved into place

  // Chooses where to write `destination` and creates the temporary file; false with the
  // system's reason in *why.
  bool prepare(const std::string &destination, std::string *why);
  // Where the writer writes.
  const std::string &path() const { return inPlace_ ? target_ : temporary_; }
  // Moves the finished file into place; false with the system's reason.
  bool commit(std::string *why);

 private:
  std::string target_;
  std::string temporary_;
  bool inPlace_ = false;
  bool committed_ = false;
};

}  // namespace cfbtool
