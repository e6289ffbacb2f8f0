/*
 * Carries out the commands that list a compound document, copy one stream out of it, pack a folder
 * into one and unpack one into a folder. The reading commands open a Container, which flattens the
 * tree into a list of entries, and walk that list in order while OpenStorages holds the handles
 * from the root to the current parent. Packing recurses through the folder instead. Failures go
 * through fail, whose result is the exit code to return. Handles close from the inside out
 * (stream, storage, root, file), and an output file is committed only once everything written to
 * it has been closed without error.
 */
#include "commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "container_tree.h"
#include "exit_codes.h"
#include "im_gem2/storage.h"
#include "im_gem2/tavio.h"
#include "names.h"
#include "output_file.h"

namespace cfbtool {

namespace {

namespace fs = std::filesystem;

// 65536 bytes, held as int32_t because the tav read and write calls count in that type.
constexpr int32_t kChunk = 1 << 16;
constexpr const char *kNameRule = "at most 31 characters, unique in its storage without regard to ASCII case";

// One line on standard error, prefixed with the program's name; returns `code`.
[[gnu::format(printf, 2, 3)]] int fail(int code, const char *format, ...) {
  // Callers pass reason(errno) among the arguments, so the error text is chosen before the output
  // calls here can change errno.
  std::fputs("cfbtool: ", stderr);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
  return code;
}

// Zero means that the failed call left no cause. Callers clear errno before a tav call for this
// reason, or the message could name the error of some earlier, unrelated call.
const char *reason(int error) { return error != 0 ? std::strerror(error) : "unknown reason"; }

// Writes all bytes to a descriptor; false with errno set.
bool writeAll(int fd, const char *bytes, size_t count) {
  // A pipe or a full device may take only part of the bytes: if 4096 of 65536 are moved, the next
  // turn starts 4096 further on with 61440 left. An interrupted call moved nothing and is
  // repeated.
  while (count > 0) {
    const ssize_t moved = write(fd, bytes, count);
    if (moved < 0 && errno == EINTR) continue;
    if (moved < 0) return false;
    bytes += moved;
    count -= static_cast<size_t>(moved);
  }
  return true;
}

// A container opened for reading: its file stream and its root storage.
class Container {
 public:
  // Meant to be called once, on a fresh object. After a failure the members hold whatever was
  // opened so far, and the destructor closes just that, so callers can return the code at once.
  int open(const std::string &path) {
    path_ = path;
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return fail(kExitInput, "cannot open %s: %s", path.c_str(), reason(errno));
    if (S_ISDIR(info.st_mode)) return fail(kExitInput, "cannot open %s: it is a folder", path.c_str());
    errno = 0;
    file_ = tavOpen(const_cast<char *>(path.c_str()), nullptr, TAV_OPEN_READ);
    if (file_ == nullptr) return fail(kExitInput, "cannot open %s: %s", path.c_str(), reason(errno));
    root_ = tavOpenStorage(file_, "Root Entry");
    if (root_ == nullptr) return fail(kExitNotContainer, "%s: not a compound document, or a damaged one", path.c_str());
    // A directory that could not be read whole does not fail the opening. The entries found are
    // kept, and list and unpack still work through them before they return kExitNotContainer.
    complete_ = listTree(file_, root_, &entries_);
    return kExitSuccess;
  }
  ~Container() {
    // The root storage was opened on the file stream, so it has to be closed first. In the
    // commands the OpenStorages object is declared after its Container and therefore destroyed
    // before it, which closes the inner storages ahead of both.
    if (root_ != nullptr) tavCloseStorage(root_);
    if (file_ != nullptr) tavClose(file_);
  }
  void *root() const { return root_; }
  const std::string &path() const { return path_; }
  // The entries below the root (listTree), and whether the directory was read whole.
  const std::vector<TreeEntry> &entries() const { return entries_; }
  bool complete() const { return complete_; }

 private:
  std::string path_;
  void *file_ = nullptr;
  void *root_ = nullptr;
  std::vector<TreeEntry> entries_;
  bool complete_ = false;
};

// Storages opened from the root down, closed in reverse order.
class OpenStorages {
 public:
  // The root handle is borrowed: it stays at index 0 and is left for the Container to close.
  explicit OpenStorages(void *root) : handles_{root} {}
  ~OpenStorages() { truncate(1); }
  // Keeps the storages down to `depth` (0: the root) open and closes the deeper ones.
  void truncate(size_t depth) {
    // The argument counts handles, the root included: truncate(1) leaves the root alone, and
    // truncate(e.depth + 1) brings depth() down to e.depth. Null handles stand for storages that
    // were not opened and are dropped without a close call.
    while (handles_.size() > depth) {
      if (handles_.size() > 1 && handles_.back() != nullptr) tavCloseStorage(handles_.back());
      handles_.pop_back();
    }
  }
  void push(void *storage) { handles_.push_back(storage); }
  void *top() const { return handles_.back(); }
  // The root does not count: with the root and two nested storages open this is 2.
  size_t depth() const { return handles_.size() - 1; }

 private:
  std::vector<void *> handles_;
};

// Copies an opened stream to `fd`: an exit code, reported with `shown` and the output's name.
int copyStream(void *stream, const Container &c, const std::string &shown, int fd, const std::string &outputName) {
  std::vector<char> buffer(kChunk);
  for (;;) {
    // Zero marks the end of the stream and a negative result a failed read. Bytes copied before a
    // failure stay in `fd`, so callers must look at the code before they keep the output.
    const int32_t got = tavRead(stream, buffer.data(), kChunk);
    if (got < 0)
      return fail(kExitNotContainer, "%s: stream %s is damaged: its data cannot be read whole", c.path().c_str(),
                  shown.c_str());
    if (got == 0) return kExitSuccess;
    if (!writeAll(fd, buffer.data(), static_cast<size_t>(got)))
      return fail(kExitOutput, "cannot write %s: %s", outputName.c_str(), reason(errno));
  }
}

int damagedSizeFailure(const Container &c, const std::string &shown, uint32_t size) {
  return fail(kExitNotContainer,
              "%s: stream %s is damaged: its entry claims %u bytes, more than a container of 512-byte sectors holds",
              c.path().c_str(), shown.c_str(), size);
}

// The stored names of a path typed as `list` shows it; false after reporting why not.
bool parsePath(const std::string &typed, std::vector<std::string> *names) {
  // Empty parts are passed over, so "/a//b/" gives the same two names as "a/b", and an empty text
  // gives no names but still succeeds. The last part ends at typed.size(), which moves `at` one
  // past it and ends the loop.
  size_t at = 0;
  while (at <= typed.size()) {
    const size_t slash = std::min(typed.find('/', at), typed.size());
    if (slash > at) {
      std::string stored, why;
      if (!storedName(typed.substr(at, slash - at), &stored, &why)) {
        fail(kExitName, "%s: %s", typed.c_str(), why.c_str());
        return false;
      }
      // Folded here once, so that catCommand has to fold only the stored side when it compares.
      names->push_back(foldedName(stored));
    }
    at = slash + 1;
  }
  return true;
}

// Reads a file into a new stream of `storage`; an exit code.
int packFile(void *storage, const std::string &name, const fs::path &file, const std::string &output) {
  // The input is opened before the stream is created, so an unreadable file adds no empty stream
  // to the container.
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(kExitInput, "cannot read %s: %s", file.c_str(), reason(errno));
  void *stream = tavCreateStream(storage, name.c_str());
  if (stream == nullptr) {
    close(fd);
    return fail(kExitName, "%s: the container cannot take this name (%s)", file.c_str(), kNameRule);
  }
  std::vector<char> buffer(kChunk);
  int code = kExitSuccess;
  for (;;) {
    const ssize_t got = read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      code = fail(kExitInput, "cannot read %s: %s", file.c_str(), reason(errno));
      break;
    }
    if (got == 0) break;
    errno = 0;
    // Anything but the full count is a failure, a short write included. `got` is at most kChunk,
    // so the cast loses nothing.
    if (tavWrite(stream, buffer.data(), static_cast<int32_t>(got)) != got) {
      code = fail(kExitOutput, "cannot write %s (the stream of %s): %s", output.c_str(), file.c_str(), reason(errno));
      break;
    }
  }
  close(fd);
  // Cleared after close(fd), so that the message below can only name an error from closing the
  // stream.
  errno = 0;
  // The stream is closed after a failed copy too, but an error from closing counts only when
  // nothing failed before, which keeps the first cause as the result.
  if (tavCloseStream(stream) != 0 && code == kExitSuccess)
    code = fail(kExitOutput, "cannot write %s (the stream of %s): %s", output.c_str(), file.c_str(), reason(errno));
  return code;
}

// Adds the folder's entries under `storage`, sorted by name; an exit code. The recursion
// follows the folder tree, whose depth the file system's path length bounds; links to folders
// are not followed.
int packFolder(void *file, void *storage, const fs::path &folder, const std::string &output, const Options &options) {
  std::vector<fs::directory_entry> items;
  std::error_code error;
  // All entries are collected before any is packed: they have to be sorted, and the folder's
  // iterator is gone before the recursion opens further folders. A failed increment ends the loop
  // and is told apart from the normal end by `error`.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) items.push_back(*it);
  if (error) return fail(kExitInput, "cannot read the folder %s: %s", folder.c_str(), error.message().c_str());
  // A directory iterator promises no order; sorting makes the order of creation depend on the
  // names alone.
  std::sort(items.begin(), items.end(), [](const auto &a, const auto &b) { return a.path().filename() < b.path().filename(); });
  for (const auto &item : items) {
    std::string name, why;
    if (!storedName(item.path().filename().string(), &name, &why))
      return fail(kExitName, "%s: cannot be packed: %s", item.path().c_str(), why.c_str());
    // The link itself is examined here, so a link to a folder is not taken for a folder. The later
    // fs::status call follows links: a link to a regular file is packed with that file's contents,
    // while a link to a folder ends up among the skipped items.
    const fs::file_status status = item.symlink_status(error);
    int code = kExitSuccess;
    if (fs::is_directory(status)) {
      void *sub = tavCreateStorage(file, storage, name.c_str());
      if (sub == nullptr) return fail(kExitName, "%s: the container cannot take this name (%s)", item.path().c_str(), kNameRule);
      code = packFolder(file, sub, item.path(), output, options);
      tavCloseStorage(sub);
    } else if (fs::is_regular_file(fs::status(item.path(), error))) {
      code = packFile(storage, name, item.path(), output);
    } else if (!options.quiet) {
      std::fprintf(stderr, "cfbtool: %s: skipped (neither a file nor a folder)\n", item.path().c_str());
    }
    // The first failure stops the whole packing, unlike unpackCommand, which goes on with the next
    // entry.
    if (code != kExitSuccess) return code;
  }
  return kExitSuccess;
}

}  // namespace

int listCommand(const std::string &container, const Options &) {
  Container c;
  if (const int code = c.open(container); code != kExitSuccess) return code;
  PathWalk walk;
  for (const TreeEntry &e : c.entries()) {
    const std::string shown = shownPath(walk.enter(e));
    const char *shared = e.sharedName ? "  (name shared)" : "";
    if (e.isStorage)
      std::printf("storage %10s  %s/%s\n", "-", shown.c_str(), shared);
    else
      std::printf("stream  %10u  %s%s%s\n", e.size, shown.c_str(), shared, damagedSize(e.size) ? "  (size damaged)" : "");
  }
  // printf only fills a buffer, so a full disk or a closed output may first show when it is
  // flushed.
  if (std::fflush(stdout) != 0) return fail(kExitOutput, "cannot write the listing: %s", reason(errno));
  return c.complete() ? kExitSuccess : fail(kExitNotContainer, "%s: the directory is damaged", container.c_str());
}

int catCommand(const std::string &container, const std::string &typed, const Options &options) {
  Container c;
  if (const int code = c.open(container); code != kExitSuccess) return code;
  std::vector<std::string> wanted;
  if (!parsePath(typed, &wanted)) return kExitName;
  if (wanted.empty()) return fail(kExitNotFound, "no stream named (give its path as `cfbtool list` shows it)");

  // The entry is found in the listing, then opened by its names from the root down.
  PathWalk walk;
  // For the path a/b/c, entry a is opened from the root and b from a, which makes depth() 2. When
  // c is reached, its path has 3 names, so depth() + 1 matches and top() is its parent.
  OpenStorages storages(c.root());
  for (const TreeEntry &e : c.entries()) {
    const std::vector<std::string> &path = walk.enter(e);
    // An entry counts when its path is the wanted path or a leading part of it, compared by folded
    // names. Longer paths are ruled out first, because std::equal would otherwise read past the
    // end of `wanted`.
    if (path.size() > wanted.size() ||
        !std::equal(path.begin(), path.end(), wanted.begin(), [](const std::string &stored, const std::string &folded) {
          return foldedName(stored) == folded;
        }))
      continue;
    // Each entry on the way is opened once: the listing holds a storage before its contents.
    storages.truncate(path.size());
    if (path.size() < wanted.size()) {
      if (e.isStorage) storages.push(tavOpenStorage(storages.top(), e.name.c_str()));
      continue;
    }
    const std::string shown = shownPath(path);
    // Without an open parent the entry cannot be opened by name, and the search ends in the "no
    // stream" message.
    if (storages.depth() + 1 != path.size() || storages.top() == nullptr) break;
    if (e.isStorage)
      return fail(kExitNotFound, "%s: %s is a storage, not a stream (`cfbtool list` shows what it holds)",
                  container.c_str(), shown.c_str());
    // Tested before the stream is opened, so a size no container could hold is reported as such
    // and not as a failed read.
    if (damagedSize(e.size)) return damagedSizeFailure(c, shown, e.size);
    void *stream = tavOpenStream(storages.top(), e.name.c_str());
    if (stream == nullptr) return fail(kExitNotContainer, "%s: stream %s cannot be opened", container.c_str(), shown.c_str());
    int code;
    if (options.output.empty()) {
      code = copyStream(stream, c, shown, STDOUT_FILENO, "standard output");
    } else {
      OutputFile out;
      std::string why;
      if (!out.prepare(options.output, &why)) {
        code = fail(kExitOutput, "cannot create %s: %s", options.output.c_str(), why.c_str());
      } else {
        // There is no O_CREAT, so this relies on prepare having left a file at out.path().
        const int fd = open(out.path().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0) {
          code = fail(kExitOutput, "cannot create %s: %s", options.output.c_str(), reason(errno));
        } else {
          code = copyStream(stream, c, shown, fd, options.output);
          // Some file systems report a failed write only at close, so its result is checked before
          // the commit replaces the target.
          if (close(fd) != 0 && code == kExitSuccess) code = fail(kExitOutput, "cannot write %s: %s", options.output.c_str(), reason(errno));
          if (code == kExitSuccess && !out.commit(&why))
            code = fail(kExitOutput, "cannot replace %s: %s", options.output.c_str(), why.c_str());
        }
      }
    }
    tavCloseStream(stream);
    return code;
  }
  return fail(kExitNotFound, "%s: no stream %s", container.c_str(), typed.c_str());
}

int packCommand(const std::string &output, const std::string &folder, const Options &options) {
  std::error_code error;
  if (!fs::is_directory(folder, error))
    return fail(kExitInput, "cannot pack %s: %s", folder.c_str(), error ? error.message().c_str() : "not a folder");
  OutputFile out;
  std::string why;
  if (!out.prepare(output, &why)) return fail(kExitOutput, "cannot create %s: %s", output.c_str(), why.c_str());
  errno = 0;
  void *file = tavOpen(const_cast<char *>(out.path().c_str()), nullptr, TAV_OPEN_READWRITE);
  if (file == nullptr) return fail(kExitOutput, "cannot create %s: %s", output.c_str(), reason(errno));
  void *root = tavCreateStorage(file, nullptr, "Root Entry");
  if (root == nullptr) {
    tavClose(file);
    return fail(kExitOutput, "cannot write %s: %s", output.c_str(), reason(errno));
  }
  // From here on each step runs even after a failure, so that both handles are released, but only
  // the first failure sets the code. The root is closed before the file because closing it still
  // writes the directory and tables through that file.
  int code = packFolder(file, root, folder, output, options);
  errno = 0;
  if (tavCloseStorage(root) != 0 && code == kExitSuccess)
    code = fail(kExitOutput, "cannot write %s (its directory and tables): %s", output.c_str(), reason(errno));
  errno = 0;
  if (tavClose(file) != 0 && code == kExitSuccess) code = fail(kExitOutput, "cannot write %s: %s", output.c_str(), reason(errno));
  if (code == kExitSuccess && !out.commit(&why)) code = fail(kExitOutput, "cannot replace %s: %s", output.c_str(), why.c_str());
  return code;
}

int unpackCommand(const std::string &container, const std::string &folder, const Options &options) {
  Container c;
  if (const int code = c.open(container); code != kExitSuccess) return code;
  // A damaged directory sets the exit code but does not stop the extraction of the entries that
  // were read.
  int code = c.complete() ? kExitSuccess : fail(kExitNotContainer, "%s: the directory is damaged", container.c_str());
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return fail(kExitOutput, "cannot create the folder %s: %s", folder.c_str(), error.message().c_str());

  // Each storage is opened once, with its contents right after it in the listing; the names
  // already extracted in each open storage, as the layer compares them.
  PathWalk walk;
  OpenStorages storages(c.root());
  // One set of folded names for each open storage, the root's first. It is cut to e.depth + 1
  // together with the handles, so back() belongs to the parent of the current entry.
  std::vector<std::unordered_set<std::string>> extracted(1);
  for (const TreeEntry &e : c.entries()) {
    const std::vector<std::string> &path = walk.enter(e);
    storages.truncate(e.depth + 1);
    extracted.resize(e.depth + 1);
    const std::string shown = shownPath(path);
    void *parent = storages.top();
    // False when a storage above failed to open or was skipped. For an entry directly under the
    // root, e.depth is 0 and only the root handle is left, so the depths agree.
    const bool reachable = parent != nullptr && storages.depth() == e.depth;
    const std::string target = folder + "/" + shown;
    // Only entries marked as sharing a name are recorded. The first one is extracted; a later one
    // would open by the same name, so it is skipped rather than written over the first.
    if (reachable && e.sharedName && !extracted.back().insert(foldedName(e.name)).second) {
      if (!options.quiet)
        fail(kExitName, "%s: %s skipped: another entry of its storage has this name, and only one of them can be opened by name",
             container.c_str(), shown.c_str());
      // Set outside the quiet test: the option silences the message, not the exit code.
      code = kExitName;
      if (e.isStorage) storages.push(nullptr);
      continue;
    }
    if (e.isStorage) {
      // A null handle holds the place until the storage is really open. If any step below fails it
      // stays, and everything deeper finds a null parent and is passed over while the depths still
      // match.
      storages.push(nullptr);
      if (!reachable) continue;
      // A folder that already exists is no error, so unpacking into an earlier result reuses its
      // folders.
      fs::create_directory(target, error);
      if (error) {
        code = fail(kExitOutput, "cannot create the folder %s: %s", target.c_str(), error.message().c_str());
        continue;
      }
      void *storage = tavOpenStorage(parent, e.name.c_str());
      if (storage == nullptr) {
        code = fail(kExitNotContainer, "%s: storage %s cannot be opened", container.c_str(), shown.c_str());
        continue;
      }
      // Replaces the null placeholder by the opened storage; the new set of names keeps
      // `extracted` as long as the list of handles.
      storages.truncate(e.depth + 1);
      storages.push(storage);
      extracted.emplace_back();
      continue;
    }
    if (!reachable) continue;
    if (damagedSize(e.size)) {
      code = damagedSizeFailure(c, shown, e.size);
      continue;
    }
    void *stream = tavOpenStream(parent, e.name.c_str());
    if (stream == nullptr) {
      code = fail(kExitNotContainer, "%s: stream %s cannot be opened", container.c_str(), shown.c_str());
      continue;
    }
    OutputFile out;
    std::string why;
    int copied;
    if (!out.prepare(target, &why)) {
      copied = fail(kExitOutput, "cannot create %s: %s", target.c_str(), why.c_str());
    } else if (const int fd = open(out.path().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC); fd < 0) {
      copied = fail(kExitOutput, "cannot create %s: %s", target.c_str(), reason(errno));
    } else {
      copied = copyStream(stream, c, shown, fd, target);
      if (close(fd) != 0 && copied == kExitSuccess) copied = fail(kExitOutput, "cannot write %s: %s", target.c_str(), reason(errno));
      if (copied == kExitSuccess && !out.commit(&why))
        copied = fail(kExitOutput, "cannot replace %s: %s", target.c_str(), why.c_str());
    }
    tavCloseStream(stream);
    // Only failures are carried over, so a later success cannot hide an earlier one. With several
    // failures, the last one decides the exit code.
    if (copied != kExitSuccess) code = copied;
  }
  return code;
}

}  // namespace cfbtool
