// The file a picture goes to, and how it gets there without losing anything:
// - a new file is written by the driver in place and removed when the run fails;
// - an existing regular file (a symbolic link is followed to it) is replaced only by a
//   successful run, through a temporary file beside it that takes its mode and owner;
// - a file with several links, a device, a FIFO and standard output are written through in
//   place, never replaced: the driver writes into memory and gemconv copies the picture over
//   once the run has succeeded;
// - an output that is one of the inputs is refused before anything is written.
// The driver's open parameter holds 159 characters: a longer path is never handed to it;
// gemconv makes the file itself and hands over the name of its descriptor instead. Every
// write gemconv makes itself says why it failed; when the driver's writing failed, a probe
// of its file gives the system's reason.
#pragma once

#include <sys/types.h>

#include <string>
#include <compare>
#include <vector>

namespace gemconv {

// A file's identity: what tells that two names are the same file.
struct FileId {
  dev_t device = 0;
  ino_t inode = 0;
  auto operator<=>(const FileId &) const = default;
};

class OutputFile {
 public:
  // The driver's open parameter holds 159 characters and its terminator.
  static constexpr size_t kMaxDriverPath = 159;

  // `destination` "-" is standard output.
  explicit OutputFile(std::string destination);
  ~OutputFile();  // removes what a run that did not commit left
  OutputFile(const OutputFile &) = delete;
  OutputFile &operator=(const OutputFile &) = delete;

  // Looks at the destination and readies what the driver writes; false (with error()) when
  // the destination cannot be written, or when it is one of `inputs` (sorted).
  bool prepare(const std::vector<FileId> &inputs);
  // The path to hand to the driver.
  const std::string &driverPath() const { return driverPath_; }
  // Puts the finished picture in place; false (with error()) when that fails.
  bool commit();
  // After a failed run: why the driver's writing failed ("" when its file takes more data,
  // so that the failure lay elsewhere).
  std::string writeFailure() const;
  const std::string &error() const { return error_; }
  // The name to use in messages ("standard output" for "-").
  std::string name() const;

 private:
  enum class Way {
    kNewInPlace,    // the driver creates the destination itself
    kReplace,       // the driver writes a temporary file beside the destination; renamed over it
    kWriteThrough,  // the driver writes into memory; gemconv writes into the destination in place
    kStandardOutput,
  };

  bool fail(const std::string &why);
  bool useMemory(Way way);
  // Hands ownFile_ (open as `fd`, or -1) to the driver and readies its removal on failure.
  void handOver(int fd);
  bool makeTemporaryBeside(std::string &path, int &fd);
  bool copyPicture(int to, bool regularFile);
  bool renameOver(const std::string &temporary);
  bool closeAfter(int fd, bool copied);

  std::string destination_;  // as given
  std::string target_;       // the file written: symbolic links followed
  std::string driverPath_;
  std::string ownFile_;      // the new or temporary file the driver writes, removed unless committed
  std::string error_;
  Way way_ = Way::kNewInPlace;
  int memory_ = -1;          // the picture in memory, for the ways that copy it
  int opened_ = -1;          // ownFile_ opened, when its path is too long for the driver
  bool pending_ = false;     // ownFile_ is to be removed unless committed
  // What the replaced file had, for the temporary file that takes its place.
  mode_t mode_ = 0;
  uid_t owner_ = 0;
  gid_t group_ = 0;
};

// Makes writes to a closed pipe and past the file size limit fail with their reason instead
// of ending the program, and keeps a closed standard stream closed for writing (a file
// opened later cannot take its number, and writes to it fail with "Bad file descriptor").
void prepareStandardStreams();

}  // namespace gemconv
