// Loading, looking into and releasing filter and driver libraries.
#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "im_gem2/driver_abi.h"
#include "im_gem2/sharedlib.h"

namespace {

constexpr size_t kLibraryNameCapacity = 260;  // a loaded filter's "szDLLName" buffer

using LoadPointersFunction = void (*)(SharedLibRecord *);
using UnloadFunction = int16_t (*)(void *libraryRecord);
// A call through any other type than the one drivers define the entry with is undefined.
static_assert(std::is_same_v<UnloadFunction, DrvUnloadFn>, "UnLoadGDSF is called as drivers define it");

// The library's own "fltLoadPointers": dlsym on a handle also searches the libraries it
// depends on, and a library without a table of its own that links against a filter must not
// hand out that filter's table.
void *ownLoadPointers(void *handle) {
  void *symbol = dlsym(handle, "fltLoadPointers");
  if (symbol == nullptr) return nullptr;
  link_map *library = nullptr;
  link_map *holder = nullptr;
  Dl_info info{};
  if (dlinfo(handle, RTLD_DI_LINKMAP, &library) != 0 ||
      dladdr1(symbol, &info, reinterpret_cast<void **>(&holder), RTLD_DL_LINKMAP) == 0)
    return nullptr;
  return holder == library ? symbol : nullptr;
}

}  // namespace

extern "C" {

SharedLibRecord *UnxLoadSharedLib(const char *path) {
  if (path == nullptr) return nullptr;
  auto *record = static_cast<SharedLibRecord *>(std::calloc(1, sizeof(SharedLibRecord)));
  if (record == nullptr) return nullptr;
  record->handle = dlopen(path, RTLD_LAZY);
  if (record->handle == nullptr) {
    std::free(record);
    return nullptr;
  }
  // The one entry taken from the dynamic symbol table: the one that hands out the others.
  if (void *loadPointers = ownLoadPointers(record->handle))
    reinterpret_cast<LoadPointersFunction>(loadPointers)(record);
  if (auto *nameBuffer = static_cast<char *>(UnxGetProcAddr(record, "szDLLName"))) {
    const size_t length = std::strlen(path);
    if (length < kLibraryNameCapacity) std::memcpy(nameBuffer, path, length + 1);
  }
  return record;
}

void *UnxGetProcAddr(SharedLibRecord *record, const char *name) {
  if (record == nullptr || name == nullptr || record->entryCount < 1 || record->entries == nullptr)
    return nullptr;
  for (int16_t i = 0; i < record->entryCount; ++i) {
    const FilterEntry &entry = record->entries[i];
    if (entry.name != nullptr && std::strcmp(entry.name, name) == 0) return entry.address;
  }
  return nullptr;
}

void UnxFreeSharedLib(SharedLibRecord *record) {
  if (record == nullptr) return;
  bool staysLoaded = false;
  if (void *unload = UnxGetProcAddr(record, "UnLoadGDSF"))
    staysLoaded = reinterpret_cast<UnloadFunction>(unload)(record) > 0;
  if (!staysLoaded && record->handle != nullptr) dlclose(record->handle);
  std::free(record);
}

}  // extern "C"
