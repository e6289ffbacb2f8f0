// A whole import of arbitrary bytes through ImportFile, replayed on the checking driver that
// takes the real driver's place, once from each source a host can hand over: a file, a
// memory block and a host stream procedure. All three must give the same driver calls, the
// same status calls and the same result.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "im_gem2/filter.h"
#include "im_gem2/platform.h"
#include "im_gem2/tavio.h"
#include "support/fuzz_input.h"

// The checking driver's digest of the calls since it was last opened.
extern "C" uint64_t checking_driver_digest();

namespace {

enum class Source { kFile, kMemory, kHostStream };
const char *const kSourceNames[] = {"file", "memory block", "host stream"};

struct HostBytes {
  const std::vector<uint8_t> *bytes;
  bool lenient;  // a move may pass the end, as a stream over fseek allows
  size_t position = 0;
};

// The host's stream procedure over the bytes in memory.
intptr_t hostStream(void *stream, uint32_t op, void *data, uint32_t count) {
  auto *host = static_cast<HostBytes *>(stream);
  switch (op) {
    case TAV_OP_OPEN:
      host->position = 0;
      return reinterpret_cast<intptr_t>(host);
    case TAV_OP_READ: {
      const size_t left = host->position < host->bytes->size() ? host->bytes->size() - host->position : 0;
      const size_t n = count < left ? count : left;
      if (n > 0) std::memcpy(data, host->bytes->data() + host->position, n);
      host->position += n;
      return static_cast<intptr_t>(n);
    }
    case TAV_OP_SEEK: {
      const int64_t offset = *static_cast<const int32_t *>(data);
      const int64_t from = count == 0 ? 0 : count == 1 ? static_cast<int64_t>(host->position)
                                                       : static_cast<int64_t>(host->bytes->size());
      const int64_t target = from + offset;
      if (count > 2 || target < 0 || target > INT32_MAX) return -1;
      if (!host->lenient && target > static_cast<int64_t>(host->bytes->size())) return -1;
      host->position = static_cast<size_t>(target);
      return static_cast<intptr_t>(target);
    }
    default:
      return 0;
  }
}

// The host's status callback: answers nothing and keeps a digest of the calls.
int noteStatus(uint64_t context, int32_t kind, int32_t code, int32_t a, int32_t b, int32_t cls, int64_t *) {
  auto *digest = reinterpret_cast<uint64_t *>(context);
  for (int32_t v : {kind, code, a, b, cls}) *digest = (*digest ^ static_cast<uint32_t>(v)) * 1099511628211ull;
  return 0;
}

struct Outcome {
  int result = 0;
  uint64_t driverCalls = 0;
  uint64_t statusCalls = 0;
  bool operator==(const Outcome &) const = default;
};

Outcome import(const std::vector<uint8_t> &bytes, Source source, bool lenientHost) {
  Outcome outcome;
  void *setup = GlobalAlloc(GMEM_MOVEABLE_ZEROINIT, sizeof(FilterInstance) + IMG_OPTIONS_SIZE);
  if (setup == nullptr) std::abort();
  auto *instance = static_cast<FilterInstance *>(GlobalLock(setup));
  instance->setupMarker = IMG_SETUP_MARKER;
  xUseDefaultSettings(instance);

  StatusBlock status{};
  status.statusCallback = noteStatus;
  status.statusContext = reinterpret_cast<uint64_t>(&outcome.statusCalls);
  InterpretStructure interpret{};
  interpret.setupHandle = setup;
  interpret.statusBlock = &status;
  interpret.inputSizeHint = static_cast<uint32_t>(bytes.size());

  std::string name;
  void *memory = nullptr;
  HostBytes host{&bytes, lenientHost};
  switch (source) {
    case Source::kFile: {
      char pattern[] = "/tmp/img-fuzz-gem-XXXXXX";
      const int fd = mkstemp(pattern);
      if (fd < 0) std::abort();
      for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) std::abort();
        done += static_cast<size_t>(n);
      }
      close(fd);
      name = pattern;
      break;
    }
    case Source::kMemory: {  // the bytes, the end marker, zeros
      memory = GlobalAlloc(GMEM_MOVEABLE_ZEROINIT, static_cast<uint32_t>(bytes.size() + 2));
      auto *block = static_cast<uint8_t *>(GlobalLock(memory));
      if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
      block[bytes.size()] = TAV_MEMORY_END_MARKER;
      status.inputMemory = memory;
      break;
    }
    case Source::kHostStream:
      instance->hostStreamProc = reinterpret_cast<void *>(&hostStream);
      interpret.hostStreamContext = reinterpret_cast<uintptr_t>(&host);
      break;
  }

  outcome.result = ImportFile(nullptr, "-", "check", name.c_str(), &interpret);
  outcome.driverCalls = checking_driver_digest();

  if (!name.empty()) unlink(name.c_str());
  if (memory != nullptr) GlobalFree(memory);
  GlobalFree(setup);
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  img::fuzz::FuzzInput input(data, size);
  const bool lenientHost = (input.byte() & 1) != 0;
  const std::vector<uint8_t> bytes = input.rest();

  const Outcome file = import(bytes, Source::kFile, lenientHost);
  for (Source source : {Source::kMemory, Source::kHostStream}) {
    const Outcome other = import(bytes, source, lenientHost);
    if (other == file) continue;
    std::fprintf(stderr, "import: the %s gives result %d, driver calls %016llx, status calls %016llx; the file %d, %016llx, %016llx\n",
                 kSourceNames[static_cast<int>(source)], other.result,
                 static_cast<unsigned long long>(other.driverCalls), static_cast<unsigned long long>(other.statusCalls),
                 file.result, static_cast<unsigned long long>(file.driverCalls),
                 static_cast<unsigned long long>(file.statusCalls));
    std::abort();
  }
  return 0;
}
