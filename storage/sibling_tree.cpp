// The in-memory directory of a container being written: taking entry slots, the order of the
// sibling trees, inserting an entry under its storage, looking a name up among the children,
// and the balanced trees written at close.
//
// While a container is written, each storage's children form a binary search tree kept within
// a logarithmic depth (a scapegoat tree: an insertion that lands too deep rebuilds the smallest
// unbalanced subtree on its path), so that inserting and looking up cost O(log width) whatever
// the order of creation. At close every tree is rebuilt perfectly balanced.
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "storage/format.h"
#include "storage/internal.h"
#include "storage/record.h"

namespace img::storage {

namespace {

// Sibling order as readers of the format expect it: shorter names first; names of equal
// length by their bytes with ASCII letters upper-cased, every byte taken unsigned. Names that
// differ only in ASCII case are equal, as the directory search compares them.
int compareNames(const uint8_t *a, uint16_t lengthA, const uint8_t *b, uint16_t lengthB) {
  if (lengthA != lengthB) return lengthA < lengthB ? -1 : 1;
  const uint32_t bytes = lengthA < kNameFieldBytes ? lengthA : kNameFieldBytes;
  for (uint32_t i = 0; i < bytes; ++i) {
    const uint8_t x = (a[i] >= 'a' && a[i] <= 'z') ? a[i] - 32 : a[i];
    const uint8_t y = (b[i] >= 'a' && b[i] <= 'z') ? b[i] - 32 : b[i];
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

struct Directory {
  DirEntry *entries;
  uint32_t count;
  bool valid(uint32_t index) const { return index < count; }
};

Directory directoryOfRecord(void *recordHandle) {
  const StreamRecord *r = lockRecord(recordHandle);
  const uint32_t *count = entryCountOf(r);
  return {directoryOf(r), count == nullptr ? 0 : *count};
}

// Visits the entries of the tree under `top` in sibling order. The walk takes at most count
// steps down, so even a damaged link cannot make it loop.
template <class Visit>
void inOrder(const Directory &dir, uint32_t top, Visit visit) {
  std::vector<uint32_t> stack;
  uint32_t at = top;
  for (uint64_t steps = 0; steps <= dir.count; ++steps) {
    while (dir.valid(at) && stack.size() <= dir.count) {
      stack.push_back(at);
      at = dir.entries[at].leftSibling;
    }
    if (stack.empty()) return;
    at = stack.back();
    stack.pop_back();
    visit(at);
    at = dir.entries[at].rightSibling;
  }
}

// Links sorted[lo, hi) as a balanced tree and returns its root: the middle entry of each
// range, the lower middle for an even count. The recursion is as deep as the tree, log2 of
// the range.
uint32_t linkBalanced(const Directory &dir, const std::vector<uint32_t> &sorted, size_t lo, size_t hi) {
  if (lo >= hi) return kNoEntry;
  const size_t mid = lo + (hi - lo - 1) / 2;
  DirEntry &e = dir.entries[sorted[mid]];
  e.leftSibling = linkBalanced(dir, sorted, lo, mid);
  e.rightSibling = linkBalanced(dir, sorted, mid + 1, hi);
  return sorted[mid];
}

// Rebuilds the tree that *link points to as a balanced tree.
void rebuild(const Directory &dir, uint32_t *link) {
  std::vector<uint32_t> sorted;
  inOrder(dir, *link, [&](uint32_t at) { sorted.push_back(at); });
  *link = linkBalanced(dir, sorted, 0, sorted.size());
}

uint32_t subtreeSize(const Directory &dir, uint32_t top) {
  uint32_t size = 0;
  inOrder(dir, top, [&](uint32_t) { ++size; });
  return size;
}

// The depth past which an insertion rebuilds: log base 3/2 of the directory's size, which no
// storage's tree exceeds when every subtree is 2/3-weight-balanced.
size_t depthLimit(uint32_t count) {
  return static_cast<size_t>(std::log(static_cast<double>(count) + 1) / std::log(1.5)) + 1;
}

}  // namespace

bool docInsertEntry(int32_t newIndex, void *parent) {
  const StreamRecord *p = lockRecord(parent);
  const Directory dir = directoryOfRecord(parent);
  const auto n = static_cast<uint32_t>(newIndex);
  const auto parentIndex = static_cast<uint32_t>(p->entryIndex);
  if (dir.entries == nullptr || !dir.valid(n) || !dir.valid(parentIndex)) return false;
  const DirEntry &entry = dir.entries[n];
  bool linked = false;
  try {
    // The links followed from the storage's child link down to the free place.
    std::vector<uint32_t *> path{&dir.entries[parentIndex].child};
    for (uint32_t steps = 0; *path.back() != kNoEntry && steps < dir.count; ++steps) {
      if (!dir.valid(*path.back())) return false;
      DirEntry &c = dir.entries[*path.back()];
      path.push_back(compareNames(entry.name, entry.nameLength, c.name, c.nameLength) > 0 ? &c.rightSibling
                                                                                        : &c.leftSibling);
    }
    if (*path.back() != kNoEntry) return false;
    *path.back() = n;
    linked = true;
    const size_t depth = path.size() - 1;  // the storage's child is at depth 0
    if (depth <= depthLimit(dir.count)) return true;
    // Too deep: going up from the new entry, the first subtree whose child on the path holds
    // more than 2/3 of it is rebuilt (one exists at this depth).
    uint32_t below = 1;  // the size of the subtree on the path under the current entry
    for (size_t i = path.size() - 1; i-- > 0;) {
      const DirEntry &t = dir.entries[*path[i]];
      const uint32_t other = path[i + 1] == &t.leftSibling ? t.rightSibling : t.leftSibling;
      const uint32_t size = 1 + below + subtreeSize(dir, other);
      if (3 * uint64_t{below} > 2 * uint64_t{size}) {
        rebuild(dir, path[i]);
        break;
      }
      below = size;
    }
  } catch (const std::bad_alloc &) {
    // Short of memory: an entry already linked stays where it is, only deeper than planned.
  }
  return linked;
}

bool docHasChild(void *parent, const char *name) {
  const StreamRecord *p = lockRecord(parent);
  const Directory dir = directoryOfRecord(parent);
  const auto parentIndex = static_cast<uint32_t>(p->entryIndex);
  if (dir.entries == nullptr || !dir.valid(parentIndex)) return false;
  uint8_t wanted[kNameFieldBytes] = {};
  const size_t length = strnlen(name, kMaxNameChars);
  std::memcpy(wanted, name, length);
  const auto wantedLength = static_cast<uint16_t>(2 * length + 2);
  uint32_t index = dir.entries[parentIndex].child;
  for (uint32_t steps = 0; dir.valid(index) && steps < dir.count; ++steps) {
    const DirEntry &c = dir.entries[index];
    const int order = compareNames(wanted, wantedLength, c.name, c.nameLength);
    if (order == 0) return true;
    index = order > 0 ? c.rightSibling : c.leftSibling;
  }
  return false;
}

bool docBalanceTrees(void *container) {
  const Directory dir = directoryOfRecord(container);
  if (dir.entries == nullptr) return false;
  try {
    for (uint32_t i = 0; i < dir.count; ++i) {
      DirEntry &e = dir.entries[i];
      if (e.entryType == kTypeStorage || e.entryType == kTypeRoot) rebuild(dir, &e.child);
    }
  } catch (const std::bad_alloc &) {
    return false;
  }
  return true;
}

int32_t docTakeDirSlot(void *container) {
  const StreamRecord *r = lockRecord(container);
  uint32_t *count = entryCountOf(r);
  void *holder = fieldAs<void>(r->directory);
  if (count == nullptr || holder == nullptr || *count >= INT32_MAX) return -1;
  const uint32_t n = *count;
  if (n > 0 && n % kDirGrowEntries == 0 &&
      !reserveHeld(holder, uint64_t{n} * sizeof(DirEntry) + kDirGrowEntries * sizeof(DirEntry)))
    return -1;
  *count = n + 1;
  return static_cast<int32_t>(n);
}

bool docCoverFatEntry(ContainerHeader *header, void *fatHolder, uint32_t index) {
  const uint64_t entries = fatEntries(header);
  if (index < entries) return true;
  // The FAT grows to the sector holding `index`; in this layer that is always the next one.
  const uint64_t sectors = uint64_t{index} / kEntriesPerTableSector + 1;
  if (!reserveHeld(fatHolder, sectors * kTableSectorBytes)) return false;
  uint32_t *fat = heldArray<uint32_t>(fatHolder);
  for (uint64_t i = entries; i < sectors * kEntriesPerTableSector; ++i) fat[i] = kFreeSector;
  header->fatSectorCount = static_cast<uint32_t>(sectors);
  return true;
}

int32_t docSetFatEntry(ContainerHeader *header, void *fatHolder, uint32_t index, uint32_t value) {
  if (!docCoverFatEntry(header, fatHolder, index)) return 0;
  heldArray<uint32_t>(fatHolder)[index] = value;
  return 1;
}

}  // namespace img::storage
