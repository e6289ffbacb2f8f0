// The filter's entry table, its version, its exported constants and process-wide names.
#include "im_gem2/filter.h"

extern "C" {

const int16_t IM_FilterVersion = 1;
const int32_t FileType = 2;
const int32_t nTitle = 5115;
char szIM_Filter[7] = "im_gem";
char import_szDLLName[IMG_DLL_NAME_SIZE] = "";

}  // extern "C"

namespace {

template <typename F>
void *address(F *function) {
  return reinterpret_cast<void *>(function);
}

// Looked up by exact name by loaders; "szDLLName" is data, the buffer the loader fills with
// the path it loaded the library from.
FilterEntry entryTable[IMG_ENTRY_COUNT] = {
    {"ImportFile", 1001, address(ImportFile)},
    {"CreateSetup", 1002, address(xCreateSetup)},
    {"DestroySetup", 1003, address(xDestroySetup)},
    {"EditSetup", 1004, address(xEditSetup)},
    {"EscapeSetup", 1005, address(xEscapeSetup)},
    {"TAVGetFilterVersion", 1006, address(TAVGetFilterVersion)},
    {"GetFileInfo", 1007, address(GetFileInfo)},
    {"szDLLName", 1008, import_szDLLName},
};

}  // namespace

extern "C" {

void fltLoadPointers(SharedLibRecord *record) {
  if (record == nullptr) return;
  record->entryCount = IMG_ENTRY_COUNT;
  record->entries = entryTable;
}

void dummy_function(void) { fltLoadPointers(nullptr); }

int32_t TAVGetFilterVersion(void) { return 0x08000004; }

int32_t GetOptionsSize(void) { return IMG_OPTIONS_SIZE; }

}  // extern "C"
