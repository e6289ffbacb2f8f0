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
    tavSeek(stream, offset, 0);
    tavRead(stream, buffer.data(), 16);
  }
  tavSeek(stream, -3, 2);
  tavRead(stream, buffer.data(), 16);
  tavSeek(stream, 5, 1);
  tavRead(stream, buffer.data(), 16);
}

void walk(void *file) {
  if (file == nullptr) return;
  void *root = tavOpenStorage(file, "Root Entry");
  if (root == nullptr) return;
  std::vector<cfbtool::TreeEntry> entries;
  cfbtool::listTree(file, root, &entries);
  for (const auto &entry : entries) {
    // Open the storages down to the entry, then the entry itself.
    std::vector<void *> opened;
    void *at = root;
    for (size_t i = 0; i + 1 < entry.path.size() && at != nullptr; ++i) {
      at = tavOpenStorage(at, entry.path[i].c_str());
      if (at != nullptr) opened.push_back(at);
    }
    if (at != nullptr && !entry.path.empty()) {
      if (entry.isStorage) {
        if (void *storage = tavOpenStorage(at, entry.path.back().c_str())) tavCloseStorage(storage);
      } else if (void *stream = tavOpenStream(at, entry.path.back().c_str())) {
        readAround(stream, entry.size, static_cast<uint8_t>(entry.path.back().size() * 37 + entry.size));
        tavCloseStream(stream);
      }
    }
    for (auto it = opened.rbegin(); it != opened.rend(); ++it) tavCloseStorage(*it);
  }
  tavCloseStorage(root);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  if (size > 0 && data[0] % 2 == 0) {
    img::fuzz::FileInput file(bytes);
    walk(file.stream());
  } else {
    img::fuzz::MemoryInput memory(bytes);
    walk(memory.stream());
  }
  return 0;
}
