// The file the driver writes: a temporary file with a short path, moved into place only when
// the conversion succeeds, so an existing file is never lost to a failed run and no path is
// ever cut to fit the driver's 159-character open parameter.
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
  bool pending_ = false;
};

}  // namespace gemconv
