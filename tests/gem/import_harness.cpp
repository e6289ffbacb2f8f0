/*
 * Runs a metafile through the real filter library, loaded at run time as a host would load it, and
 * gives back what the driver received and what the host was told. A single harness per process
 * owns the copied libraries and one instance, which runs share, so settings made for one import
 * carry over until resetInstance or instanceFromProfile replaces it. runImport prepares the
 * instance, the host's callback and the input source, calls ImportFile, then splits the trace into
 * lines. records, body and errors only sort through that result and touch no library.
 */
#include "gem/import_harness.h"

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "im_gem2/tavio.h"
#include "support/temp_dir.h"

namespace img::test {
namespace {

namespace fs = std::filesystem;

using ImportFileFn = int (*)(void *, const char *, const char *, const char *, InterpretStructure *);
using GlobalAllocFn = void *(*)(uint32_t, uint32_t);
using GlobalLockFn = void *(*)(void *);
using GlobalFreeFn = void *(*)(void *);
using DefaultsFn = int (*)(FilterInstance *);
using CreateSetupFn = void *(*)(void *, const char *, const char *);

// Throws for a missing export, so the failure names the symbol instead of showing up later as a
// call through null.
void *symbol(void *library, const char *name) {
  void *address = dlsym(library, name);
  if (address == nullptr) throw std::runtime_error(std::string("missing symbol ") + name);
  return address;
}

// One folder per test process with copies of the filter, the host utility library and the
// recording driver; the filter loads the driver it finds next to itself.
struct Harness {
  TempDir folder;
  void *driver = nullptr;
  void *filter = nullptr;
  ImportFileFn importFile = nullptr;
  GlobalAllocFn globalAlloc = nullptr;
  GlobalLockFn globalLock = nullptr;
  GlobalFreeFn globalFree = nullptr;
  DefaultsFn useDefaults = nullptr;
  CreateSetupFn createSetup = nullptr;
  void *instanceHandle = nullptr;

  Harness() {
    // The copies keep their file names, and the two opened below must be called libqv_unx2.so and
    // libim_gem2.so.
    for (const char *library : {IMG_FILTER_LIBRARY, IMG_HOSTUTIL_LIBRARY, IMG_GEM_TEST_DRIVER})
      fs::copy_file(library, folder.path() / fs::path(library).filename(), fs::copy_options::overwrite_existing);
    // Opening the driver from this folder first means that when the filter opens the same file, it
    // gets this loaded copy, so rd_reset and rd_trace act on the state the filter's calls change.
    driver = dlopen(folder.file("libqv_unx2.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    filter = dlopen(folder.file("libim_gem2.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (driver == nullptr || filter == nullptr) throw std::runtime_error(dlerror());
    importFile = reinterpret_cast<ImportFileFn>(symbol(filter, "ImportFile"));
    globalAlloc = reinterpret_cast<GlobalAllocFn>(symbol(filter, "GlobalAlloc"));
    globalLock = reinterpret_cast<GlobalLockFn>(symbol(filter, "GlobalLock"));
    globalFree = reinterpret_cast<GlobalFreeFn>(symbol(filter, "GlobalFree"));
    useDefaults = reinterpret_cast<DefaultsFn>(symbol(filter, "xUseDefaultSettings"));
    createSetup = reinterpret_cast<CreateSetupFn>(symbol(filter, "xCreateSetup"));
    newInstance();
  }

  // Frees the old record, so references taken from instance() before this call must not be used
  // after it.
  void newInstance() {
    if (instanceHandle != nullptr) globalFree(instanceHandle);
    instanceHandle = globalAlloc(66, sizeof(FilterInstance));
    auto *instance = static_cast<FilterInstance *>(globalLock(instanceHandle));
    instance->setupMarker = IMG_SETUP_MARKER;
    useDefaults(instance);
  }
  FilterInstance &instance() { return *static_cast<FilterInstance *>(globalLock(instanceHandle)); }
};

Harness &harness() {
  static Harness h;
  return h;
}

// The host: records every status call and answers from its script.
struct Host {
  std::vector<StatusCall> calls;
  std::vector<int> answers;
  size_t next = 0;
};

int statusCallback(uint64_t context, int32_t kind, int32_t code, int32_t a, int32_t b, int32_t cls, int64_t *) {
  auto *host = reinterpret_cast<Host *>(context);
  host->calls.push_back({kind, code, a, b, cls});
  return host->next < host->answers.size() ? host->answers[host->next++] : 0;
}

// A host stream over bytes in memory.
struct HostStream {
  std::string bytes;
  bool lenient = false;  // a move may pass the end, as fseek allows
  int64_t position = 0;
};

// Answers the filter's requests on a HostStream. Opening returns the stream's own address, and the
// cast in the other requests relies on getting it back.
intptr_t hostStreamProc(void *stream, uint32_t op, void *data, uint32_t count) {
  auto *s = static_cast<HostStream *>(stream);
  switch (op) {
    case TAV_OP_OPEN:
      return reinterpret_cast<intptr_t>(stream);
    case TAV_OP_READ: {
      // With 10 bytes and position 8, a request for 4 gives 2. A lenient stream moved past the end
      // makes this negative, which also reads as 0 bytes.
      const int64_t n = std::min<int64_t>(count, static_cast<int64_t>(s->bytes.size()) - s->position);
      if (n <= 0) return 0;  // at or past the end
      std::memcpy(data, s->bytes.data() + s->position, static_cast<size_t>(n));
      s->position += n;
      return static_cast<intptr_t>(n);
    }
    case TAV_OP_SEEK: {
      const int32_t offset = *static_cast<int32_t *>(data);
      // For a seek, count is the origin: 0 the start, 1 the position, anything else the end. In 10
      // bytes, offset -4 from the end leads to 6.
      const int64_t base = count == 0 ? 0 : count == 1 ? s->position : static_cast<int64_t>(s->bytes.size());
      const int64_t target = base + offset;
      // A strict stream may stand exactly at its end but not beyond. A refused move leaves the
      // position as it was.
      if (target < 0 || (!s->lenient && target > static_cast<int64_t>(s->bytes.size()))) return -1;
      s->position = target;
      return static_cast<intptr_t>(target);
    }
    default:
      return 0;
  }
}

}  // namespace

const char *sourceName(InputSource source) {
  switch (source) {
    case InputSource::kFile: return "file";
    case InputSource::kMemory: return "memory";
    case InputSource::kHostStream: return "host stream";
    case InputSource::kLenientHostStream: return "lenient host stream";
  }
  return "?";
}

FilterInstance &sharedInstance() { return harness().instance(); }
void resetInstance() { harness().newInstance(); }

bool instanceFromProfile(const std::string &profile) {
  Harness &h = harness();
  // The new setup is made before the old one is freed, so a failure returns false and leaves the
  // shared instance usable.
  void *handle = h.createSetup(nullptr, profile.c_str(), nullptr);
  if (handle == nullptr) return false;
  h.globalFree(h.instanceHandle);
  h.instanceHandle = handle;
  return true;
}
std::string harnessFolder() { return harness().folder.path().string(); }
void *recordingDriverFunction(const char *name) { return symbol(harness().driver, name); }

bool onTraceDevice() { return IMG_GEM_ON_TRACE_DEVICE != 0; }

ImportRun runImport(const std::string &bytes, const ImportOptions &options) {
  Harness &h = harness();
  if (!onTraceDevice()) {
    reinterpret_cast<void (*)()>(recordingDriverFunction("rd_reset"))();
    if (options.steerDriver) options.steerDriver();
  }
  const std::string output = h.folder.file("out.trace");
  // Without this, an import on the trace device that writes nothing would be judged by the trace
  // of the run before.
  fs::remove(output);

  FilterInstance &instance = h.instance();
  instance.hostStreamProc = nullptr;
  if (options.setup) options.setup(instance);

  Host host;
  host.answers = options.answers;
  StatusBlock block{};
  block.statusContext = reinterpret_cast<uint64_t>(&host);
  block.statusCallback = options.nullCallback ? nullptr : statusCallback;
  InterpretStructure interpret{};
  interpret.setupHandle = h.instanceHandle;
  interpret.statusBlock = &block;

  std::string name = options.fileName;
  HostStream hostStream{bytes, options.source == InputSource::kLenientHostStream};
  void *memory = nullptr;
  switch (options.source) {
    case InputSource::kFile:
      // A given name is used as it stands and bytes is ignored, so a test can name a file of its
      // own.
      if (name.empty()) {
        name = h.folder.file("input.gem");
        writeFile(name, bytes);
      }
      break;
    case InputSource::kMemory: {
      // The metafile's bytes, one end-marker byte 0xFF, then zeros.
      memory = h.globalAlloc(66, static_cast<uint32_t>(bytes.size() + 16));
      auto *data = static_cast<char *>(h.globalLock(memory));
      std::memcpy(data, bytes.data(), bytes.size());
      data[bytes.size()] = static_cast<char>(0xFF);
      block.inputMemory = memory;
      name.clear();
      break;
    }
    case InputSource::kHostStream:
    case InputSource::kLenientHostStream:
      instance.hostStreamProc = reinterpret_cast<void *>(hostStreamProc);
      interpret.hostStreamContext = reinterpret_cast<uint64_t>(&hostStream);
      name.clear();
      break;
  }

  ImportRun run;
  run.result = h.importFile(nullptr, output.c_str(), "trace", name.c_str(), &interpret);
  // Cleared because the instance outlives hostStream, which ends with this call.
  instance.hostStreamProc = nullptr;
  if (memory != nullptr) h.globalFree(memory);
  // What the trace device wrote, or what the recording driver kept.
  const std::string trace = onTraceDevice() ? readFile(output)
                                            : reinterpret_cast<const char *(*)()>(recordingDriverFunction("rd_trace"))();
  for (size_t start = 0; start < trace.size();) {
    const size_t end = trace.find('\n', start);
    run.lines.push_back(trace.substr(start, end - start));
    start = end + 1;
  }
  run.status = host.calls;
  return run;
}

std::vector<std::vector<std::string>> ImportRun::records() const {
  std::vector<std::vector<std::string>> groups;
  size_t i = 0;
  // The picture's preamble ends at the first edgeVisibility 1 after a colour table; the same line
  // earlier does not count. If it is missing, no groups come out.
  bool colours = false;
  for (; i < lines.size(); ++i) {
    if (lines[i].rfind("colorTable", 0) == 0) colours = true;
    if (colours && lines[i] == "edgeVisibility 1") break;
  }
  std::vector<std::string> group;
  for (++i; i < lines.size() && lines[i] != "endPicture"; ++i) {
    if (lines[i] == "inquireError 1") {
      // An inquiry closes a group even when it is empty, so a record that draws nothing still has
      // its place: A, inquiry, inquiry gives {A} and {}.
      groups.push_back(group);
      group.clear();
    } else {
      group.push_back(lines[i]);
    }
  }
  if (!group.empty()) groups.push_back(group);
  return groups;
}

std::vector<std::string> ImportRun::body() const {
  std::vector<std::string> all;
  // Empty groups vanish here, so use records() to tell which record a line came from.
  for (const auto &group : records()) all.insert(all.end(), group.begin(), group.end());
  return all;
}

std::vector<int32_t> ImportRun::errors() const {
  std::vector<int32_t> codes;
  for (const auto &call : status)
    if (call.kind == 3) codes.push_back(call.code);
  return codes;
}

}  // namespace img::test
