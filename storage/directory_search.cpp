// Finding a name among a storage's children in a container being read. The directory is not
// loaded: each visited entry is read from the file.
#include <cstring>
#include <new>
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
  if (tavSeek(record, static_cast<int32_t>(offset), 0) != static_cast<int32_t>(offset)) return false;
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

}  // namespace

int32_t docSearchEntry(void *recordHandle, const char *name, uint32_t *entryNumber, DirEntry *buffer,
                       uint8_t wantedType) {
  std::memset(buffer, 0, sizeof *buffer);
  if (*entryNumber == kNoEntry) return 1;
  const StreamRecord *r = lockRecord(recordHandle);
  if (r->fatTable == nullptr || r->header == nullptr) return 1;
  const ContainerHeader *header = headerOf(r);
  try {
    DirectoryChain chain(header->firstDirSector, fatOf(r), clampBound(fatEntries(header)));
    // Pre-order over the sibling tree (entry, left subtree, right subtree) with an explicit
    // stack. Each entry is visited once: links that point back into the tree (a cycle) are
    // skipped, while a valid tree of any shape, a long chain of siblings included, is searched
    // whole.
    std::vector<uint32_t> pending{*entryNumber};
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
      const bool found = (wantedType == kTypeRoot && entry.entryType == kTypeRoot) ||
                         entry.entryType == kTypeEmpty || stricmp(text, name) == 0;
      if (found) {
        *entryNumber = index;
        *buffer = entry;
        return 0;
      }
      pending.push_back(entry.rightSibling);
      pending.push_back(entry.leftSibling);
    }
  } catch (const std::bad_alloc &) {
    // Out of memory during the search: report the name as not found.
  }
  return 1;
}

int32_t docFindEntry(void *recordHandle, const char *name, uint8_t wantedType) {
  StreamRecord *r = lockRecord(recordHandle);
  r->docMode = 0;  // the search's own seeks and reads go to the container
  uint32_t index = r->childEntry;
  DirEntry entry{};
  const int32_t result = docSearchEntry(recordHandle, name, &index, &entry, wantedType);
  r = lockRecord(recordHandle);
  if (result == 0) {
    if (r->ownsTables) r->miniStreamStart = entry.startSector;
    r->startSector = entry.startSector;
    r->docSize = entry.streamSize;
    r->childEntry = entry.child;
  }
  r->docMode = 1;
  return result;
}

}  // namespace img::storage
