// The file the driver writes. A new destination whose path fits the driver's 159-character
// open parameter is written in place and removed when the run fails; otherwise the driver
// writes a temporary file with a short path, moved into place only when the conversion
// succeeds. So an existing file is never lost to a failed run and no path is ever cut.
#pragma once

#include <string>

namespace gemconv {

class OutputFile {
 public:
  // The driver's open parameter holds 159 characters and its terminator.
  static constexpr size_t kMaxDriverPath = 159;

  explicit OutputFile(std::string destination);
  ~OutputFile();  // removes the temporary file unless commit() succeeded
  OutputFile(const OutputFile &) = delete;
  OutputFile &operator=(const OutputFile &) = delete;

  // Creates the temporary file; false (with error()) when the destination cannot be written.
  bool prepare();
  // The path to hand to the driver.
  const std::string &driverPath() const { return driverPath_; }

  // Moves the written file into place; false (with error()) when that fails.
  bool commit();
  const std::string &error() const { return error_; }

 private:
  bool createIn(const std::string &directory);

  std::string destination_;
  std::string driverPath_;
  std::string error_;
  bool standardOutput_ = false;
  bool pending_ = false;  // the driver's file is removed at the end unless committed
  bool inPlace_ = false;  // the driver writes the destination itself
};

}  // namespace gemconv
