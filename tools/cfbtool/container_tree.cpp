#include "container_tree.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "im_gem2/platform.h"
#include "im_gem2/storage.h"
#include "im_gem2/tavio.h"
#include "names.h"

namespace cfbtool {

namespace {

constexpr uint32_t kNoEntry = 0xFFFFFFFFu;

class Directory {
 public:
  Directory(void *file, void *root) : file_(file) {
    const auto *r = static_cast<const StreamRecord *>(GlobalLock(root));
    const ContainerHeader *h = r->header;
    if (h == nullptr || r->fatTable == nullptr || *r->fatTable == nullptr) return;
    const uint32_t *fat = *r->fatTable;
    const uint64_t bound = uint64_t{h->fatSectorCount} * 128;
    // The directory's chain, at most as long as the FAT (a longer one loops).
    for (uint32_t s = h->firstDirSector; s < bound && sectors_.size() < bound; s = fat[s]) sectors_.push_back(s);
  }
  bool read(uint32_t index, DirEntry *entry) {
    if (index / 4 >= sectors_.size()) return false;
    const uint64_t offset = (uint64_t{sectors_[index / 4]} + 1) * 512 + (index % 4) * 128;
    if (offset > INT32_MAX || tavSeek(file_, static_cast<int32_t>(offset), TAV_SEEK_START) != static_cast<int32_t>(offset)) return false;
    if (tavReadStruct(file_, "64C1S2C3L16C1L2D2L2C", entry, 1) != 1 || entry->nameLength > 64) return false;
    return true;
  }
  // The name as the storage layer reads it: the low byte of each UTF-16 unit, up to the first
  // zero unit or the name length.
  static std::string name(const DirEntry &e) {
    std::string out;
    for (uint32_t j = 0; j < 32 && 2 * j < e.nameLength; ++j) {
      if (e.name[2 * j] == 0 && e.name[2 * j + 1] == 0) break;
      out.push_back(static_cast<char>(e.name[2 * j]));
    }
    // The layer compares names up to their first zero byte.
    return out.substr(0, out.find('\0'));
  }

 private:
  void *file_;
  std::vector<uint32_t> sectors_;
};

struct Child {
  TreeEntry entry;
  uint32_t child;
};

// The children of one storage: an in-order walk of its sibling tree with an explicit stack.
// Entries already seen anywhere in the container are not listed again, so links that loop
// end the walk. Names that several children share (as the layer compares them) are marked.
bool childrenOf(Directory &dir, uint32_t tree, uint32_t depth, std::unordered_set<uint32_t> &seen,
                std::vector<Child> *out) {
  bool complete = true;
  std::vector<DirEntry> stack;
  uint32_t at = tree;
  for (;;) {
    while (at != kNoEntry && seen.insert(at).second) {
      DirEntry e{};
      if (!dir.read(at, &e)) {
        complete = false;
        break;
      }
      stack.push_back(e);
      at = e.leftSibling;
    }
    if (stack.empty()) break;
    const DirEntry e = stack.back();
    stack.pop_back();
    if (e.entryType == 1 || e.entryType == 2) {
      Child c;
      c.entry.name = Directory::name(e);
      c.entry.depth = depth;
      c.entry.isStorage = e.entryType == 1;
      c.entry.size = c.entry.isStorage ? 0 : e.streamSize;
      c.child = e.child;
      out->push_back(std::move(c));
    }
    at = e.rightSibling;
  }
  std::unordered_map<std::string, uint32_t> uses;
  for (const Child &c : *out) ++uses[foldedName(c.entry.name)];
  for (Child &c : *out) c.entry.sharedName = uses[foldedName(c.entry.name)] > 1;
  return complete;
}

}  // namespace

const std::vector<std::string> &PathWalk::enter(const TreeEntry &entry) {
  path_.resize(std::min<size_t>(entry.depth, path_.size()));
  path_.push_back(entry.name);
  return path_;
}

std::string shownPath(const std::vector<std::string> &path) {
  std::string out;
  for (const auto &part : path) {
    if (!out.empty()) out += '/';
    out += shownName(part);
  }
  return out;
}

bool listTree(void *file, void *root, std::vector<TreeEntry> *entries) {
  Directory dir(file, root);
  DirEntry rootEntry{};
  if (!dir.read(0, &rootEntry)) return false;
  std::unordered_set<uint32_t> seen{0};
  bool complete = true;
  // Pre-order over the storages with an explicit stack of frames, one per open storage.
  struct Frame {
    std::vector<Child> children;
    size_t next = 0;
  };
  std::vector<Frame> frames(1);
  complete &= childrenOf(dir, rootEntry.child, 0, seen, &frames.back().children);
  while (!frames.empty()) {
    Frame &top = frames.back();
    if (top.next == top.children.size()) {
      frames.pop_back();
      continue;
    }
    const Child c = top.children[top.next++];
    entries->push_back(c.entry);
    if (c.entry.isStorage) {
      Frame inner;
      complete &= childrenOf(dir, c.child, c.entry.depth + 1, seen, &inner.children);
      frames.push_back(std::move(inner));
    }
  }
  return complete;
}

}  // namespace cfbtool
