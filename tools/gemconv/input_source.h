// The three ways a host hands a metafile to the filter: by file name, as a memory block in
// the memory-stream convention, or through a stream procedure of the host's own. Standard
// input ("-") is read whole and handed over as a memory block.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "filter_library.h"
#include "metafile_end.h"

namespace gemconv {

enum class InputMode { File, Memory, Stream };

// The filter's input name field holds 8191 characters and its terminator.
constexpr size_t kMaxInputName = 8191;

// What the file system says of an input, looked up once for the whole batch.
struct InputLookup {
  int error = 0;  // errno of the lookup, 0 when found
  struct stat info {};
};
// Looks the input up (standard input: what it is open on).
InputLookup lookUpInput(const std::string &path);

class InputSource {
 public:
  InputSource(std::string path, InputMode mode);
  ~InputSource();
  InputSource(const InputSource &) = delete;
  InputSource &operator=(const InputSource &) = delete;

  // Checks the input before an import; false with error() and exitCode() when it cannot be
  // used. A file input handed over by name is only looked up (the filter opens and reads it
  // itself; `lookup` is what the file system said of it); memory and stream inputs are
  // opened and examined at once.
  bool check(const InputLookup &lookup);
  // Opens the input and reads its marker, once: after a failed import of a file input this
  // tells an unreadable input or one that is no metafile from the filter's other failures.
  bool examine();
  // Loads a memory input into a block of the filter's; false as check().
  bool load(const FilterLibrary &filter);
  const std::string &error() const { return error_; }
  int exitCode() const { return exitCode_; }

  // Fills the host's structures for ImportFile (and hands a stream procedure to the
  // instance `setup`); gives the name argument to pass.
  const char *attach(void *setup, InterpretStructure &interpret, StatusBlock &status);
  // Undoes attach: the instance forgets the stream procedure.
  void detach();

  uint32_t size() const { return size_; }
  InputMode mode() const { return mode_; }
  // The input's name in messages ("standard input" for "-").
  const std::string &name() const { return name_; }
  // Where the records end; false when that cannot be told (the input cannot be read again).
  bool findEnd(MetafileEnd &end) const;

 private:
  // Notes the error and its exit code; false.
  bool failed(std::string text, int code);
  // Refuses a folder and an input too large for the filter; notes the size.
  bool checkSize(const struct stat &info, long long length);
  bool readStandardInput();
  static intptr_t streamProcedure(void *stream, uint32_t op, void *data, uint32_t count);

  const FilterLibrary *filter_ = nullptr;
  void *setup_ = nullptr;
  std::string path_;
  std::string name_;
  bool standardInput_ = false;
  std::string standardInputBytes_;
  InputMode mode_;
  std::string error_;
  int exitCode_ = 0;
  FILE *file_ = nullptr;
  uint32_t size_ = 0;
  void *memory_ = nullptr;
  const unsigned char *memoryBytes_ = nullptr;  // the locked memory block
  bool streamAttached_ = false;
  bool examined_ = false;
};

}  // namespace gemconv
