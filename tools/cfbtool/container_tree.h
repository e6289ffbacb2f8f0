// The tree of storages and streams of a container opened for reading, found by reading its
// directory entries through the stream library (the storage API opens entries by name only).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cfbtool {

struct TreeEntry {
  std::string name;        // the stored 8-bit name
  uint32_t depth = 0;      // 0 for the root's children
  bool isStorage = false;
  uint32_t size = 0;       // streams: bytes, as the entry claims
  bool sharedName = false; // another child of the same storage has this name (as the layer compares)
};

// The entries below the root in pre-order, each storage's children in the tree's order, each
// storage right before its contents. `file` is the container's stream and `root` its root
// storage (tavOpenStorage). False when the directory cannot be read whole; entries found
// before that are kept.
bool listTree(void *file, void *root, std::vector<TreeEntry> *entries);

// A stream size that the format's 512-byte sectors cannot carry: 2 GiB or more.
inline bool damagedSize(uint32_t size) { return size >= 0x80000000u; }

// Walks `entries` (as listTree gives them) keeping the path of stored names to each entry.
class PathWalk {
 public:
  // The names from the root's child down to `entry`, which must follow the previous one.
  const std::vector<std::string> &enter(const TreeEntry &entry);

 private:
  std::vector<std::string> path_;
};

// The path as cfbtool shows it: shown names joined with '/'.
std::string shownPath(const std::vector<std::string> &path);

}  // namespace cfbtool
