// Writing and reading containers through the library in a few lines, for the storage tests.
#pragma once

#include <functional>
#include <string>

#include "im_gem2/storage.h"
#include "im_gem2/tavio.h"
#include "support/temp_dir.h"

namespace img::test {

// Builds a container in a file: `body` gets the file's stream and the root storage ("Root
// Entry" unless another name is given); the root and the file are closed afterwards. Returns
// the file's bytes; `closeResult` receives tavCloseStorage's result.
std::string writeContainer(const TempDir &dir, const std::function<void(void *file, void *root)> &body,
                           const char *rootName = "Root Entry", int *closeResult = nullptr);

// Writes `data` as a new stream `name` under `storage` in one call and closes it.
void writeStream(void *storage, const char *name, const std::string &data);

// Reads a whole stream opened from `storage`; "<missing>" when it cannot be opened and
// "<error>" when a read fails.
std::string readStream(void *storage, const char *name);

// A read-only view of a container file: the file's stream and its root storage.
class OpenedContainer {
 public:
  explicit OpenedContainer(const std::string &path);
  ~OpenedContainer();
  OpenedContainer(const OpenedContainer &) = delete;
  OpenedContainer &operator=(const OpenedContainer &) = delete;
  void *file() const { return file_; }
  void *root() const { return root_; }

 private:
  void *file_ = nullptr;
  void *root_ = nullptr;
};

// A pattern of `size` bytes that differs from sector to sector and from stream to stream.
std::string pattern(size_t size, unsigned seed = 1);

}  // namespace img::test
