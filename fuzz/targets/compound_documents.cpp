// Reading arbitrary bytes as a compound document, from a file or a memory block: the root, a
// few names at two levels, and every stream found read whole in calls of a chosen size, with
// seeks.
#include <cstdint>
#include <string>
#include <vector>

#include "im_gem2/storage.h"
#include "im_gem2/tavio.h"
#include "support/fuzz_input.h"
#include "support/memory_stream.h"

namespace {

void readAll(void *stream, uint32_t call) {
  std::vector<uint8_t> buffer(call);
  for (int guard = 0; guard < 100000 && tavRead(stream, buffer.data(), static_cast<int32_t>(call)) > 0; ++guard) {
  }
  tavSeek(stream, 100, 0);
  tavSeek(stream, 7, 2);
  tavRead(stream, buffer.data(), static_cast<int32_t>(call));
}

void explore(void *storage, const std::vector<std::string> &names, uint32_t call, int depth) {
  for (const std::string &name : names) {
    if (void *stream = tavOpenStream(storage, name.c_str())) {
      readAll(stream, call);
      tavCloseStream(stream);
    }
    if (depth > 0) {
      if (void *sub = tavOpenStorage(storage, name.c_str())) {
        explore(sub, names, call, depth - 1);
        tavCloseStorage(sub);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  img::fuzz::FuzzInput input(data, size);
  const bool fromFile = input.byte() % 2 != 0;
  const uint32_t call = 1 + input.u16() % 9000;
  std::vector<std::string> names = {"Data", "Big", "Sub", "Inner", "S000"};
  names.push_back(input.text());
  const std::vector<uint8_t> bytes = input.rest();
  if (fromFile) {
    img::fuzz::FileInput file(bytes);
    if (void *root = file.stream() ? tavOpenStorage(file.stream(), "") : nullptr) {
      explore(root, names, call, 1);
      tavCloseStorage(root);
    }
  } else {
    img::fuzz::MemoryInput memory(bytes);
    if (void *root = memory.stream() ? tavOpenStorage(memory.stream(), "") : nullptr) {
      explore(root, names, call, 1);
      tavCloseStorage(root);
    }
  }
  return 0;
}
