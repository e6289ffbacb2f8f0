// Opens a compound document of arbitrary bytes and walks it: every storage and stream of the
// tree is opened, each stream read whole and sought around.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "im_gem2/storage.h"
#include "im_gem2/tavio.h"
#include "support/fuzz_input.h"
#include "support/memory_stream.h"
#include "tools/cfbtool/container_tree.h"

namespace {

// A stream is read in pieces of varying size. A read that yields more than asked for is a
// fault; a hostile directory may hold several entries of one name, so the stream opened by a
// name may be larger than the listed entry: reading stops after the listed size.
void readAround(void *stream, uint32_t size, uint8_t pattern) {
  std::vector<uint8_t> buffer(4096 + 16);
  const int32_t piece = 1 + pattern % 4096;
  uint64_t total = 0;
  for (;;) {
    const int32_t got = tavRead(stream, buffer.data(), piece);
    if (got <= 0) break;
    if (got > piece) __builtin_trap();
    total += static_cast<uint64_t>(got);
    if (total > size) break;
  }
  // Offsets around the listed size, kept within 32 bits (a listed size may be anything).
  const int64_t end = std::min<int64_t>(size, INT32_MAX - 7);
  const int32_t offsets[] = {0, static_cast<int32_t>(end / 2), static_cast<int32_t>(end),
                             static_cast<int32_t>(end + 7), -1};
  for (int32_t offset : offsets) {
    tavSeek(stream, offset, TAV_SEEK_START);
    tavRead(stream, buffer.data(), 16);
  }
  tavSeek(stream, -3, TAV_SEEK_END);
  tavRead(stream, buffer.data(), 16);
  tavSeek(stream, 5, TAV_SEEK_CURRENT);
  tavRead(stream, buffer.data(), 16);
}

void walk(void *file) {
  if (file == nullptr) return;
  void *root = tavOpenStorage(file, "Root Entry");
  if (root == nullptr) return;
  std::vector<cfbtool::TreeEntry> entries;
  cfbtool::listTree(file, root, &entries);
  // As cfbtool unpacks: each storage opened once, right before its contents; opened[d] is the
  // parent of the entries at depth d (null when it could not be opened).
  std::vector<void *> opened{root};
  auto closeTo = [&](size_t depth) {
    while (opened.size() > depth) {
      if (opened.size() > 1 && opened.back() != nullptr) tavCloseStorage(opened.back());
      opened.pop_back();
    }
  };
  for (const auto &entry : entries) {
    closeTo(size_t{entry.depth} + 1);
    void *parent = opened.size() == size_t{entry.depth} + 1 ? opened.back() : nullptr;
    if (entry.isStorage) {
      opened.push_back(parent != nullptr ? tavOpenStorage(parent, entry.name.c_str()) : nullptr);
    } else if (parent != nullptr) {
      if (void *stream = tavOpenStream(parent, entry.name.c_str())) {
        readAround(stream, entry.size, static_cast<uint8_t>(entry.name.size() * 37 + entry.size));
        tavCloseStream(stream);
      }
    }
  }
  closeTo(1);
  tavCloseStorage(root);
}

}  // namespace

// The first byte chooses the container's kind: even, a file of the bytes as they are; odd, a
// memory block of the bytes with that bit cleared, so that both kinds see the signature's
// first byte (0xD0 or 0xD1 for it) and are walked past the header.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  if (size > 0 && data[0] % 2 == 0) {
    img::fuzz::FileInput file(bytes);
    walk(file.stream());
  } else {
    if (size > 0) bytes[0] &= 0xFE;
    img::fuzz::MemoryInput memory(bytes);
    walk(memory.stream());
  }
  return 0;
}
