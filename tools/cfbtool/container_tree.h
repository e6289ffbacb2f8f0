// The tree of storages and streams of a container opened for reading, found by reading its
// directory entries through the stream library (the storage API opens entries by name only).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cfbtool {

struct TreeEntry {
  std::vector<std::string> path;  // names from the root's child down to this entry
  bool isStorage = false;
  uint32_t size = 0;  // streams: bytes
};

// The entries below the root in pre-order, each storage's children in the tree's order.
// `file` is the container's stream and `root` its root storage (tavOpenStorage). False when
// the directory cannot be read; entries found before that are kept.
bool listTree(void *file, void *root, std::vector<TreeEntry> *entries);

std::string joinPath(const std::vector<std::string> &path);

}  // namespace cfbtool
