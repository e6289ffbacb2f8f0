// A temporary folder that removes itself with everything in it.
#pragma once

#include <filesystem>
#include <string>

namespace img::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;

  const std::filesystem::path &path() const { return path_; }
  // The path of `name` inside the folder.
  std::string file(const std::string &name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Reads a whole file; empty when it cannot be read.
std::string readFile(const std::string &path);
// Writes a whole file, replacing it.
void writeFile(const std::string &path, const std::string &bytes);

}  // namespace img::test
