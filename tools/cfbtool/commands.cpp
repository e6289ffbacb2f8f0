/*
 * Lists, prints, builds and extracts compound documents, with one function per command. The
 * reading commands open a Container, which owns the file stream and root storage; list and unpack
 * take their entries from listTree, while cat and unpack send stream bytes through copyStream to a
 * callback that writes them. Packing goes the other way and recurses through a folder, creating a
 * storage or stream for each entry it can hold. Messages are printed where a failure is found, and
 * the exit code travels up. Handles are closed from the innermost outwards, the file stream last.
 */
#include "commands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "container_tree.h"
#include "exit_codes.h"
#include "im_gem2/storage.h"
#include "im_gem2/tavio.h"

namespace cfbtool {

namespace {

namespace fs = std::filesystem;

constexpr int32_t kChunk = 1 << 16;

// Returns the code it was given, so a caller can report and return in one statement.
int fail(int code, const std::string &text) {
  std::fprintf(stderr, "cfbtool: %s\n", text.c_str());
  return code;
}

// A container opened for reading: its file stream and its root storage.
class Container {
 public:
  // Call this once per object, as a second call would overwrite the handles. If the root cannot be
  // opened, file_ stays set and the destructor closes it.
  int open(const std::string &path) {
    file_ = tavOpen(const_cast<char *>(path.c_str()), nullptr, TAV_OPEN_READ);
    if (file_ == nullptr) return fail(kExitInput, path + ": cannot be opened");
    root_ = tavOpenStorage(file_, "Root Entry");
    if (root_ == nullptr) return fail(kExitNotContainer, path + ": not a compound document, or a damaged one");
    return kExitSuccess;
  }
  // The root storage was opened on the file stream, so it is closed first.
  ~Container() {
    if (root_ != nullptr) tavCloseStorage(root_);
    if (file_ != nullptr) tavClose(file_);
  }
  void *file() const { return file_; }
  void *root() const { return root_; }

 private:
  void *file_ = nullptr;
  void *root_ = nullptr;
};

// Empty parts are dropped, so "/a//b/" gives a and b, and "/" gives an empty list.
std::vector<std::string> splitPath(const std::string &path) {
  std::vector<std::string> parts;
  size_t at = 0;
  while (at <= path.size()) {
    // With no slash left, find returns npos and min turns it into the path's length; at then moves
    // one past the end and the loop stops.
    const size_t slash = std::min(path.find('/', at), path.size());
    if (slash > at) parts.push_back(path.substr(at, slash - at));
    at = slash + 1;
  }
  return parts;
}

// Copies the stream at `path` (names from the root down) into `out`; an exit code.
int copyStream(const Container &c, const std::vector<std::string> &path, const std::string &shown,
               const std::function<bool(const char *, size_t)> &out) {
  // An empty list must stop here, because path.back() below needs at least one name.
  if (path.empty()) return fail(kExitNotFound, "no stream named");
  std::vector<void *> storages;
  // Closes the storages opened on the way down, innermost first. The root is not in the list,
  // since the Container closes it.
  auto closeAll = [&] {
    for (auto it = storages.rbegin(); it != storages.rend(); ++it) tavCloseStorage(*it);
  };
  void *at = c.root();
  // All names but the last are storages: for a/b/name this opens a, then b inside a, and leaves
  // name for tavOpenStream.
  for (size_t i = 0; i + 1 < path.size(); ++i) {
    void *next = tavOpenStorage(at, path[i].c_str());
    if (next == nullptr) {
      closeAll();
      return fail(kExitNotFound, shown + ": no storage " + path[i]);
    }
    storages.push_back(next);
    at = next;
  }
  void *stream = tavOpenStream(at, path.back().c_str());
  if (stream == nullptr) {
    closeAll();
    return fail(kExitNotFound, shown + ": no such stream");
  }
  std::vector<char> buffer(kChunk);
  int code = kExitSuccess;
  for (;;) {
    // A negative count means damaged data and 0 the end of the stream. Chunks handed to the
    // callback before an error stay written.
    const int32_t got = tavRead(stream, buffer.data(), kChunk);
    if (got < 0) {
      code = fail(kExitNotContainer, shown + ": the stream's data is damaged");
      break;
    }
    if (got == 0) break;
    if (!out(buffer.data(), static_cast<size_t>(got))) {
      code = fail(kExitOutput, shown + ": cannot write the output");
      break;
    }
  }
  tavCloseStream(stream);
  closeAll();
  return code;
}

// A name read from a container is safe as one file name component.
bool safeFileName(const std::string &name) {
  // An empty name, "." or ".." would lead to the same folder or its parent, a slash could add
  // levels or replace the whole path, and a zero byte would cut the name short in system calls.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// Adds the folder's entries under `storage`, sorted by name; an exit code. The recursion
// follows the folder tree, whose depth the file system's path length bounds; links to folders
// are not followed.
int packFolder(void *file, void *storage, const fs::path &folder) {
  // The items are collected and sorted first because a directory iterator gives no fixed order;
  // the container is then filled in the same order for the same names.
  std::vector<fs::directory_entry> items;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) items.push_back(*it);
  if (error) return fail(kExitInput, folder.string() + ": " + error.message());
  std::sort(items.begin(), items.end(), [](const auto &a, const auto &b) { return a.path().filename() < b.path().filename(); });
  for (const auto &item : items) {
    const std::string name = item.path().filename().string();
    // This status does not follow links, so a link to a folder is no directory here. The test
    // below does follow them: a link to a regular file is packed with the file's contents, while a
    // link to a folder or to nothing is skipped.
    const fs::file_status status = item.symlink_status(error);
    if (fs::is_directory(status)) {
      void *sub = tavCreateStorage(file, storage, name.c_str());
      if (sub == nullptr) return fail(kExitName, item.path().string() + ": the container cannot take this name (at most 31 characters, unique without regard to case)");
      const int code = packFolder(file, sub, item.path());
      // Closed before the code is looked at, so the storage is released on failure too.
      tavCloseStorage(sub);
      if (code != kExitSuccess) return code;
    } else if (fs::is_regular_file(fs::status(item.path(), error))) {
      std::ifstream in(item.path(), std::ios::binary);
      if (!in) return fail(kExitInput, item.path().string() + ": cannot be read");
      void *stream = tavCreateStream(storage, name.c_str());
      if (stream == nullptr) return fail(kExitName, item.path().string() + ": the container cannot take this name (at most 31 characters, unique without regard to case)");
      std::vector<char> buffer(kChunk);
      int code = kExitSuccess;
      // The last, short read sets the end-of-file and fail flags but still delivers bytes. A file
      // of 70000 bytes gives 65536, then 4464, and the loop ends; an empty file writes nothing and
      // becomes an empty stream.
      while (in) {
        in.read(buffer.data(), kChunk);
        const auto got = static_cast<int32_t>(in.gcount());
        if (got > 0 && tavWrite(stream, buffer.data(), got) != got) {
          code = fail(kExitOutput, item.path().string() + ": writing its stream failed");
          break;
        }
      }
      // Reaching the end also makes the stream false, so only bad() tells a real read error.
      if (code == kExitSuccess && in.bad()) code = fail(kExitInput, item.path().string() + ": cannot be read");
      tavCloseStream(stream);
      if (code != kExitSuccess) return code;
    } else {
      std::fprintf(stderr, "cfbtool: %s: skipped (neither a file nor a folder)\n", item.path().string().c_str());
    }
  }
  return kExitSuccess;
}

}  // namespace

int listCommand(const std::string &container) {
  Container c;
  if (const int code = c.open(container); code != kExitSuccess) return code;
  std::vector<TreeEntry> entries;
  // Entries found before any damage are still printed; the exit code then reports the damage.
  const bool complete = listTree(c.file(), c.root(), &entries);
  for (const TreeEntry &e : entries) {
    if (e.isStorage)
      std::printf("storage %10s  %s/\n", "-", joinPath(e.path).c_str());
    else
      std::printf("stream  %10u  %s\n", e.size, joinPath(e.path).c_str());
  }
  if (std::fflush(stdout) != 0) return fail(kExitOutput, "cannot write the listing");
  return complete ? kExitSuccess : fail(kExitNotContainer, container + ": the directory is damaged");
}

int catCommand(const std::string &container, const std::string &path) {
  Container c;
  if (const int code = c.open(container); code != kExitSuccess) return code;
  const int code = copyStream(c, splitPath(path), path, [](const char *bytes, size_t n) {
    return std::fwrite(bytes, 1, n, stdout) == n;
  });
  // Output may sit in stdio's buffer until now, so a full disk can first show here. An earlier
  // failure keeps its own code.
  if (std::fflush(stdout) != 0 && code == kExitSuccess) return fail(kExitOutput, "cannot write the output");
  return code;
}

int packCommand(const std::string &output, const std::string &folder) {
  std::error_code error;
  // Checked before tavOpen, so a wrong folder name does not touch the output.
  if (!fs::is_directory(folder, error)) return fail(kExitInput, folder + ": not a folder");
  void *file = tavOpen(const_cast<char *>(output.c_str()), nullptr, TAV_OPEN_READWRITE);
  if (file == nullptr) return fail(kExitOutput, output + ": cannot be created");
  void *root = tavCreateStorage(file, nullptr, "Root Entry");
  if (root == nullptr) {
    tavClose(file);
    return fail(kExitOutput, output + ": cannot start the container");
  }
  int code = packFolder(file, root, folder);
  // Both closes run even after a failed pack, but their errors count only if nothing failed
  // before. The partial output is removed once the file is closed.
  if (tavCloseStorage(root) != 0 && code == kExitSuccess) code = fail(kExitOutput, output + ": writing the tables failed");
  if (tavClose(file) != 0 && code == kExitSuccess) code = fail(kExitOutput, output + ": writing failed");
  if (code != kExitSuccess) fs::remove(output, error);
  return code;
}

int unpackCommand(const std::string &container, const std::string &folder) {
  Container c;
  if (const int code = c.open(container); code != kExitSuccess) return code;
  std::vector<TreeEntry> entries;
  // Damage does not stop the extraction: the entries that were found are still written. Later
  // failures replace the code and successes leave it alone, so the last failure is returned.
  int code = listTree(c.file(), c.root(), &entries) ? kExitSuccess : fail(kExitNotContainer, container + ": the directory is damaged");
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return fail(kExitOutput, folder + ": " + error.message());
  for (const TreeEntry &e : entries) {
    const std::string shown = joinPath(e.path);
    // Names come from the file: each must stay one component inside the folder.
    if (!std::all_of(e.path.begin(), e.path.end(), safeFileName)) {
      code = fail(kExitName, shown + ": skipped, not usable as a file name");
      continue;
    }
    fs::path target = folder;
    for (const auto &part : e.path) target /= part;
    // Entries come in pre-order, so a storage's folder is made before the files inside it are
    // opened, and an empty storage still gets a folder.
    if (e.isStorage) {
      fs::create_directories(target, error);
      if (error) code = fail(kExitOutput, target.string() + ": " + error.message());
      continue;
    }
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out) {
      code = fail(kExitOutput, target.string() + ": cannot be created");
      continue;
    }
    const int copied = copyStream(c, e.path, shown, [&](const char *bytes, size_t n) {
      return static_cast<bool>(out.write(bytes, static_cast<std::streamsize>(n)));
    });
    if (copied != kExitSuccess) code = copied;
  }
  return code;
}

}  // namespace cfbtool
