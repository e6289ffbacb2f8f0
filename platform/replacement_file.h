// A new file written next to the one it replaces, put in its place only when it is complete.
#pragma once

#include <cstdio>
#include <string>

namespace img::platform {

class ReplacementFile {
 public:
  ReplacementFile() = default;
  ~ReplacementFile();  // removes a file that was not committed
  ReplacementFile(const ReplacementFile &) = delete;
  ReplacementFile &operator=(const ReplacementFile &) = delete;

  // Creates a new file, exclusively, in the directory of `target`: with the permission bits of
  // `target` when it exists, otherwise with those a plain creation gives (0666 less the
  // umask). False when it cannot be created. Throws std::bad_alloc when memory is short.
  bool create(const std::string &target);
  // The new file, open for writing; null before create.
  FILE *file() const { return file_; }
  // Writes the file out, closes it and renames it over the target. False when any of that
  // failed; the new file is then removed and the target is as it was.
  bool commit();

 private:
  std::string target_;
  std::string path_;
  FILE *file_ = nullptr;
};

}  // namespace img::platform
