// Finding a name among a storage's children in a container being read. The directory is not
// loaded: each visited entry is read from the file. The first lookup under a storage walks its
// sibling tree once and keeps an index of the children's names on the storage's record, so
// that opening every child of a wide storage costs time linear in its width.
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "im_gem2/platform.h"
#include "im_gem2/tavio.h"
#include "storage/format.h"
#include "storage/internal.h"
#include "storage/record.h"

namespace img::storage {

namespace {

// The directory's sectors in chain order, found as far as the search needs them. The chain is
// followed only inside the FAT and for at most as many steps as the FAT has entries: a longer
// chain must loop, and entries past that point are taken as missing.
class DirectoryChain {
 public:
  DirectoryChain(uint32_t first, const uint32_t *fat, uint32_t bound) : fat_(fat), bound_(bound) {
    if (fat != nullptr && first < bound) sectors_.push_back(first);
  }
  bool sectorAt(uint32_t index, uint32_t *sector) {
    if (index >= bound_) return false;
    while (sectors_.size() <= index) {
      if (sectors_.empty()) return false;
      const uint32_t next = fat_[sectors_.back()];
      if (next >= bound_) return false;
      sectors_.push_back(next);
    }
    *sector = sectors_[index];
    return true;
  }

 private:
  const uint32_t *fat_;
  uint32_t bound_;
  std::vector<uint32_t> sectors_;
};

// Reads directory entry `index` into `entry`; false when it lies outside the chain or cannot
// be read whole.
bool readEntry(void *record, DirectoryChain &chain, uint32_t index, DirEntry *entry) {
  uint32_t sector;
  if (!chain.sectorAt(index / kDirEntriesPerSector, &sector)) return false;
  const uint64_t offset = (uint64_t{sector} + 1) * kSectorSize + (index % kDirEntriesPerSector) * kDirEntrySize;
  if (offset > INT32_MAX) return false;
  if (tavSeek(record, static_cast<int32_t>(offset), TAV_SEEK_START) != static_cast<int32_t>(offset)) return false;
  return tavReadStruct(record, kDirEntryReadLayout, entry, 1) == 1;
}

// Narrows the UTF-16 name in place to the low byte of each unit, as far as nameLength reaches,
// and returns a terminated copy for comparing.
void narrowName(DirEntry *entry, char (&text)[kNameFieldBytes / 2 + 1]) {
  uint32_t j = 0;
  for (; j < kNameFieldBytes / 2 && 2 * j < entry->nameLength; ++j) entry->name[j] = entry->name[2 * j];
  std::memcpy(text, entry->name, j);
  text[j] = '\0';
}

// The children's name as the search compares it: up to its first zero byte, ASCII letters
// upper-cased (as stricmp compares).
std::string foldedName(const char *name) {
  std::string out;
  for (; *name != '\0'; ++name) out.push_back((*name >= 'a' && *name <= 'z') ? static_cast<char>(*name - 32) : *name);
  return out;
}

// Pre-order over the sibling tree from `top` (entry, left subtree, right subtree) with an
// explicit stack. Each entry is visited once: links that point back into the tree (a cycle)
// are skipped, while a valid tree of any shape, a long chain of siblings included, is walked
// whole. Entries with a name length past the field are skipped with their subtrees. `visit`
// gets each entry with its narrowed name and returns false to stop the walk.
template <class Visit>
void walkTree(void *recordHandle, const ContainerHeader *header, const uint32_t *fat, uint32_t top, Visit visit) {
  DirectoryChain chain(header->firstDirSector, fat, clampBound(fatEntries(header)));
  std::vector<uint32_t> pending{top};
  std::vector<bool> visited;
  while (!pending.empty()) {
    const uint32_t index = pending.back();
    pending.pop_back();
    if (index == kNoEntry || (index < visited.size() && visited[index])) continue;
    DirEntry entry{};
    if (!readEntry(recordHandle, chain, index, &entry)) continue;
    if (visited.size() <= index) visited.resize(uint64_t{index} + 1, false);
    visited[index] = true;
    if (entry.nameLength > kNameFieldBytes) continue;  // this subtree is not searched
    char text[kNameFieldBytes / 2 + 1];
    narrowName(&entry, text);
    if (!visit(index, entry, text)) return;
    pending.push_back(entry.rightSibling);
    pending.push_back(entry.leftSibling);
  }
}

}  // namespace

// What a lookup needs of each child, by folded name; a name several children share keeps the
// first in the walk's order, the one a walk per lookup would find.
struct ChildIndex {
  struct Child {
    uint32_t startSector, streamSize, child;
  };
  std::unordered_map<std::string, Child> byName;
};

void docFreeChildIndex(void *index) { delete static_cast<ChildIndex *>(index); }

int32_t docSearchEntry(void *recordHandle, const char *name, uint32_t *entryNumber, DirEntry *buffer,
                       uint8_t wantedType) {
  std::memset(buffer, 0, sizeof *buffer);
  if (*entryNumber == kNoEntry) return 1;
  const StreamRecord *r = lockRecord(recordHandle);
  if (r->fatTable == nullptr || r->header == nullptr) return 1;
  int32_t result = 1;
  try {
    walkTree(recordHandle, headerOf(r), fatOf(r), *entryNumber, [&](uint32_t index, const DirEntry &entry, const char *text) {
      // Empty entries hold no name: they never match.
      const bool found = entry.entryType != kTypeEmpty &&
                         ((wantedType == kTypeRoot && entry.entryType == kTypeRoot) || stricmp(text, name) == 0);
      if (!found) return true;
      *entryNumber = index;
      *buffer = entry;
      result = 0;
      return false;
    });
  } catch (const std::bad_alloc &) {
    // Out of memory during the search: report the name as not found.
  }
  return result;
}

namespace {

// The parent storage's index of its children, built at the first lookup; null when memory is
// short (the lookup then walks the tree).
ChildIndex *childIndexOf(void *recordHandle, void *parent) {
  StreamRecord *p = lockRecord(parent);
  if (isBeingWritten(p) || p->isDocStream) return nullptr;  // only storages being read keep one
  if (p->streamHolder != nullptr) return static_cast<ChildIndex *>(p->streamHolder);
  const StreamRecord *r = lockRecord(recordHandle);
  if (r->fatTable == nullptr || r->header == nullptr || r->childEntry == kNoEntry) return nullptr;
  try {
    auto index = std::make_unique<ChildIndex>();
    walkTree(recordHandle, headerOf(r), fatOf(r), r->childEntry, [&](uint32_t, const DirEntry &entry, const char *text) {
      if (entry.entryType != kTypeEmpty)
        index->byName.try_emplace(foldedName(text), ChildIndex::Child{entry.startSector, entry.streamSize, entry.child});
      return true;
    });
    p->streamHolder = index.release();
    return static_cast<ChildIndex *>(p->streamHolder);
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}

}  // namespace

int32_t docFindEntry(void *recordHandle, const char *name, uint8_t wantedType, void *parent) {
  StreamRecord *r = lockRecord(recordHandle);
  r->docMode = 0;  // the search's own seeks and reads go to the container
  int32_t result = 1;
  uint32_t startSector = 0, streamSize = 0, child = kNoEntry;
  ChildIndex *index = parent != nullptr ? childIndexOf(recordHandle, parent) : nullptr;
  const ChildIndex::Child *found = nullptr;
  if (index != nullptr) {
    try {
      const auto at = index->byName.find(foldedName(name));
      if (at != index->byName.end()) found = &at->second;
    } catch (const std::bad_alloc &) {
    }
  }
  if (found != nullptr) {
    result = 0;
    startSector = found->startSector;
    streamSize = found->streamSize;
    child = found->child;
  } else if (index == nullptr) {
    uint32_t entryNumber = r->childEntry;
    DirEntry entry{};
    result = docSearchEntry(recordHandle, name, &entryNumber, &entry, wantedType);
    startSector = entry.startSector;
    streamSize = entry.streamSize;
    child = entry.child;
  }
  if (result == 0) {
    if (r->ownsTables) r->miniStreamStart = startSector;
    r->startSector = startSector;
    r->docSize = streamSize;
    r->childEntry = child;
  }
  r->docMode = 1;
  return result;
}

}  // namespace img::storage
