// A graphics driver library whose operations do nothing: what an import costs the filter.
#include <cstdint>

#include "im_gem2/driver_abi.h"
#include "im_gem2/platform.h"

namespace {

struct Context {
  void **libraryRecordSlot = &libraryRecord;
  void *libraryRecord = nullptr;
} context;

// Every slot: the callers' arguments are ignored and 0 (no status, no pending error) returned.
int32_t nothing() { return 0; }

void **table() {
  static void *slots[DRV_TABLE_SIZE];
  for (void *&slot : slots) slot = reinterpret_cast<void *>(nothing);
  return slots;
}

void *openCgi(int32_t) { return &context; }
void **getTable(void *) { return table(); }
int16_t unload(void *) { return 0; }

FilterEntry kEntries[] = {
    {"C_OpenCGI", 1, reinterpret_cast<void *>(openCgi)},
    {"C_GetGDSFAddr", 2, reinterpret_cast<void *>(getTable)},
    {"UnLoadGDSF", 3, reinterpret_cast<void *>(unload)},
};

}  // namespace

extern "C" IMG_API void fltLoadPointers(SharedLibRecord *record) {
  if (record == nullptr) return;
  record->entryCount = 3;
  record->entries = kEntries;
}
