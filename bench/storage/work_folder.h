// A folder of the benchmark's own under the temporary folder, for the files it writes; made
// when it is first asked for and removed with what it holds when the program ends.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace img::bench {

class WorkFolder {
 public:
  // Named "<name>-" and six characters that make it new.
  explicit WorkFolder(const char *name) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = std::move(pattern);
  }
  ~WorkFolder() { std::filesystem::remove_all(path_); }
  WorkFolder(const WorkFolder &) = delete;
  WorkFolder &operator=(const WorkFolder &) = delete;

  const std::string &path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace img::bench
