// A whole import of arbitrary bytes through ImportFile, from a file, a memory block or a host
// stream procedure, replayed on the checking driver that takes the real driver's place.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "im_gem2/filter.h"
#include "im_gem2/platform.h"
#include "im_gem2/tavio.h"
#include "support/fuzz_input.h"

namespace {

// Runs one import per input. The first byte modulo 3 picks the source: a temporary file, a memory
// block or the stream procedure over HostBytes, and the rest is the metafile. Setup and status
// structures are prepared first, the chosen source is entered in them or in the file name, then
// ImportFile runs and the resources are released.
struct HostBytes {
  const std::vector<uint8_t> *bytes;
  size_t position = 0;
};

// The host's stream procedure over the bytes in memory.
intptr_t hostStream(void *stream, uint32_t op, void *data, uint32_t count) {
  // The same pointer serves as the context given to open and as the handle that open returns, so
  // one cast fits every operation.
  auto *host = static_cast<HostBytes *>(stream);
  switch (op) {
    case TAV_OP_OPEN:
      host->position = 0;
      return reinterpret_cast<intptr_t>(host);
    case TAV_OP_READ: {
      // Can't wrap below zero: reads stop at the end and seeks beyond it are refused, so position
      // never exceeds the size.
      const size_t left = host->bytes->size() - host->position;
      const size_t n = count < left ? count : left;
      // Skips the copy at the end of the data, where an empty vector's data() may be null. With 10
      // bytes, position 8 and count 4, two bytes are copied and 2 is returned.
      if (n > 0) std::memcpy(data, host->bytes->data() + host->position, n);
      host->position += n;
      return static_cast<intptr_t>(n);
    }
    case TAV_OP_SEEK: {
      // For a seek, data points at a signed 32-bit offset and count is the origin: 0 start, 1
      // current position, 2 end. The sum is formed in 64 bits so it can't overflow.
      const int64_t offset = *static_cast<const int32_t *>(data);
      const int64_t from = count == 0 ? 0 : count == 1 ? static_cast<int64_t>(host->position)
                                                       : static_cast<int64_t>(host->bytes->size());
      const int64_t target = from + offset;
      // An origin above 2 was computed as if from the end and is refused here. The end itself is a
      // valid target, and a refused seek leaves the position alone. With 10 bytes, origin 2 and
      // offset -4 give 6.
      if (count > 2 || target < 0 || target > static_cast<int64_t>(host->bytes->size())) return -1;
      host->position = static_cast<size_t>(target);
      return static_cast<intptr_t>(target);
    }
    default:
      return 0;
  }
}

int answerNothing(uint64_t, int32_t, int32_t, int32_t, int32_t, int32_t, int64_t *) { return 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  img::fuzz::FuzzInput input(data, size);
  const uint8_t mode = input.byte() % 3;
  const std::vector<uint8_t> bytes = input.rest();

  // One zeroed block holds the instance with room for the options behind it.
  void *setup = GlobalAlloc(GMEM_MOVEABLE_ZEROINIT, sizeof(FilterInstance) + IMG_OPTIONS_SIZE);
  if (setup == nullptr) return 0;
  auto *instance = static_cast<FilterInstance *>(GlobalLock(setup));
  instance->setupMarker = IMG_SETUP_MARKER;
  xUseDefaultSettings(instance);

  StatusBlock status{};
  status.statusCallback = answerNothing;
  InterpretStructure interpret{};
  interpret.setupHandle = setup;
  interpret.statusBlock = &status;
  interpret.inputSizeHint = static_cast<uint32_t>(bytes.size());

  std::string name;
  void *memory = nullptr;
  HostBytes host{&bytes};
  switch (mode) {
    case 0: {  // a file by name
      char pattern[] = "/tmp/img-fuzz-gem-XXXXXX";
      const int fd = mkstemp(pattern);
      if (fd < 0) break;
      for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
      }
      close(fd);
      // Set only once the file exists. If mkstemp fails, the name stays empty, the import still
      // runs with it, and the unlink below is skipped.
      name = pattern;
      break;
    }
    case 1: {  // a memory block: the bytes, the end marker, zeros
      // The two extra bytes are the marker and a zero from the zeroed allocation: 3 input bytes
      // give a 5-byte block with the marker at offset 3.
      memory = GlobalAlloc(GMEM_MOVEABLE_ZEROINIT, static_cast<uint32_t>(bytes.size() + 2));
      auto *block = static_cast<uint8_t *>(GlobalLock(memory));
      if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
      block[bytes.size()] = TAV_MEMORY_END_MARKER;
      status.inputMemory = memory;
      break;
    }
    default:  // the host's stream procedure
      instance->hostStreamProc = reinterpret_cast<void *>(&hostStream);
      interpret.hostStreamContext = reinterpret_cast<uintptr_t>(&host);
      break;
  }

  ImportFile(nullptr, "-", "check", name.c_str(), &interpret);

  // The file and the blocks are in use during the import, so they are released only after it
  // returns.
  if (mode == 0 && !name.empty()) unlink(name.c_str());
  if (memory != nullptr) GlobalFree(memory);
  GlobalFree(setup);
  return 0;
}
