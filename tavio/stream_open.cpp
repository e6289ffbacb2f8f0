// Opening a stream: the existence test and removal, the host's opener, adopted streams,
// callback streams, memory streams and files.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "im_gem2/platform.h"
#include "im_gem2/tavio.h"
#include "tavio/door.h"
#include "tavio/host_opener.h"
#include "tavio/stream_record.h"

using namespace tavio;

namespace {

void *asResult(intptr_t value) { return reinterpret_cast<void *>(value); }

// A zero-filled record in a fresh handle, or null.
void *newStreamHandle() { return newRecordHandle(); }

// Step taken without a descriptor and with the create bit: a stream object of the host's
// own. Null when the host publishes no opener or its opener declines.
void *openWithHostOpener(char *name, uint32_t flags) {
  HostStreamOpener opener = publishedStreamOpener();
  if (opener == nullptr) return nullptr;
  HostStreamObject *object = nullptr;
  if (opener(&object, name, flags) != 0 || object == nullptr) return nullptr;
  void *stream = newStreamHandle();
  if (stream == nullptr) {
    object->close(object);  // the object is ours once the opener handed it over
    return nullptr;
  }
  static_cast<StreamRecord *>(GlobalLock(stream))->hostStream = object;
  if (object->control(object, TAV_HOST_CONTROL_NAME, name) != 0 && name != nullptr) name[0] = 0;
  return stream;
}

void *existenceTest(const char *name, const OpenDescriptor *d) {
  if (d != nullptr && d->callback != nullptr)
    return asResult(d->callback(nullptr, TAV_OP_EXISTS, const_cast<char *>(name), 0));
  FILE *file = name != nullptr ? fopen64(name, "r") : nullptr;
  if (file == nullptr) return TAV_NOT_FOUND;
  std::fclose(file);
  return asResult(1);
}

void *removal(const char *name, const OpenDescriptor *d) {
  if (d != nullptr && d->callback != nullptr)
    return asResult(d->callback(nullptr, TAV_OP_REMOVE, const_cast<char *>(name), 0));
  return asResult(name != nullptr && unlink(name) == 0 ? 1 : 0);
}

// Index of the last nonzero byte among the first `size`, -1 when all are zero.
int32_t lastNonzeroIndex(const unsigned char *bytes, int32_t size) {
  for (int32_t i = size - 1; i >= 0; --i)
    if (bytes[i] != 0) return i;
  return -1;
}

// The caller's block becomes the buffer. False when there is no block to work in.
bool openMemory(StreamRecord &r, OpenDescriptor &d, uint32_t flags) {
  if (d.size == 0 || d.source == nullptr) return false;
  auto **variable = static_cast<void **>(d.source);
  void *block = GlobalHandle(*variable);
  if (block == nullptr) return false;
  // Indices are i32, and nothing is read past the block's own end.
  const uint32_t blockSize = GlobalSize(block);
  const uint32_t size = blockSize != 0 && blockSize < d.size ? blockSize : d.size;
  if (size > static_cast<uint32_t>(INT32_MAX)) return false;
  r.buffer = block;
  r.bufferAddress = variable;
  r.file = nullptr;
  if ((flags & TAV_OPEN_CREATE) != 0) {
    r.last = -1;
    r.limit = static_cast<int32_t>(size) - 1;
  } else {
    // The data ends at the end marker: the last nonzero byte of the block.
    const int32_t marker = lastNonzeroIndex(static_cast<const unsigned char *>(*variable),
                                            static_cast<int32_t>(size));
    d.size = static_cast<uint32_t>(marker);
    r.last = marker - 1;
    r.limit = marker - 1;
  }
  r.pos = 0;
  r.base = 0;
  r.next = kMemoryStreamMark;
  r.growBy = d.growBy > static_cast<uint32_t>(INT32_MAX) ? 0 : static_cast<int32_t>(d.growBy);
  r.error = 0;
  r.lineFormat = kDefaultLineFormat;
  r.length = r.last;
  return true;
}

const char *fileMode(uint32_t flags) {
  if ((flags & TAV_OPEN_CREATE) != 0) return "w+";
  if ((flags & 0xFFu) == 0) return "r";
  return (flags & TAV_OPEN_UPDATE) != 0 ? "r+" : "w+";
}

// Gives an open file its buffer. False when memory is short.
bool attachFile(StreamRecord &r, FILE *file) {
  r.buffer = GlobalAlloc(GMEM_MOVEABLE_ZEROINIT, TAV_BUFFER_SIZE);
  if (r.buffer == nullptr) return false;
  r.file = file;
  r.pos = 0;
  r.last = -1;
  r.limit = kBufferLastIndex;
  r.base = 0;
  r.next = 0;
  r.error = 0;
  r.lineFormat = kDefaultLineFormat;
  r.length = fileLength(file);
  return true;
}

}  // namespace

extern "C" {

void *tavOpen(char *name, OpenDescriptor *d, uint32_t flags) {
  if (d == nullptr) {
    if ((flags & TAV_OPEN_CREATE) != 0) {
      if (void *stream = openWithHostOpener(name, flags)) return stream;
    }
    // A host that opens streams itself also removes its files.
    if ((flags & TAV_OPEN_REMOVE) != 0 && publishedStreamOpener() != nullptr) return asResult(1);
  }
  if (flags == TAV_OPEN_EXISTS) return existenceTest(name, d);
  if (flags == TAV_OPEN_REMOVE) return removal(name, d);

  void *stream = newStreamHandle();
  if (stream == nullptr) return nullptr;
  StreamRecord &r = *static_cast<StreamRecord *>(GlobalLock(stream));
  r.openFlags = flags;
  auto fail = [stream]() -> void * {
    GlobalFree(stream);
    return nullptr;
  };

  FILE *file = nullptr;
  bool openedHere = false;
  if (flags == TAV_OPEN_ADOPT) {
    r.handedIn = 1;
    if (d != nullptr && d->callback != nullptr) {
      r.callback = d->callback;
      r.hostStream = d->callbackStream;
      return stream;
    }
    if (d == nullptr || d->file == nullptr) return fail();
    file = d->file;
  } else if (d != nullptr && d->callback != nullptr) {
    const intptr_t value = d->callback(d->source, TAV_OP_OPEN, name, flags);
    if (value == 0) return fail();  // declined: nothing else to open it as
    r.callback = d->callback;
    r.hostStream = reinterpret_cast<void *>(value);
    return stream;
  } else if (name == nullptr || name[0] == 0) {
    if (d == nullptr || !openMemory(r, *d, flags)) return fail();
    return stream;
  } else {
    r.namedFile = 1;
    if (std::strcmp(name, "stdin") == 0) {
      file = stdin;
    } else if (std::strcmp(name, "stdout") == 0) {
      file = stdout;
    } else {
      file = fopen64(name, fileMode(flags));
      openedHere = true;
      // The stream buffers for itself: a second buffer in the C stream would only copy
      // every byte once more and cost extra calls at each seek.
      if (file != nullptr) std::setvbuf(file, nullptr, _IONBF, 0);
    }
    if (file == nullptr) return fail();
  }
  if (!attachFile(r, file)) {
    if (openedHere) std::fclose(file);
    return fail();
  }
  return stream;
}

}  // extern "C"
