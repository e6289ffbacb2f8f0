// Loading and releasing the graphics driver library, its context and its operation table.
#include <cstdio>
#include <new>

#include "im_gem2/driver_call.h"
#include "im_gem2/driver.h"
#include "im_gem2/sharedlib.h"

namespace {

constexpr int16_t kNameBufferSize = 260;

// Finds and loads the default driver library next to the filter or along the search list.
SharedLibRecord *loadDefaultDriver() {
  char name[kNameBufferSize] = DRV_DEFAULT_LIBRARY;
  if (FindFilter(name, kNameBufferSize) == 0) {
    std::fprintf(stderr, "error: unable to find filter: %s\n", name);
    return nullptr;
  }
  return UnxLoadSharedLib(name);
}

}  // namespace

extern "C" {

DriverHandle *OpenGDSF(SharedLibRecord *library) {
  if (library == nullptr) library = loadDefaultDriver();
  if (library == nullptr) return nullptr;

  auto *handle = new (std::nothrow) DriverHandle{};
  if (handle == nullptr) {
    UnxFreeSharedLib(library);
    return nullptr;
  }

  void *context = nullptr;
  if (auto openCgi = reinterpret_cast<DrvOpenCgiFn>(UnxGetProcAddr(library, DRV_ENTRY_OPEN_CGI))) {
    context = openCgi(0);
    // The context tells where the driver keeps the record of the library it lives in.
    if (context != nullptr) {
      void **slot = static_cast<DrvContextHead *>(context)->libraryRecordSlot;
      if (slot != nullptr) *slot = library;
    }
  }
  handle->library = library;
  handle->context = context;

  auto getTable = reinterpret_cast<DrvGetTableFn>(UnxGetProcAddr(library, DRV_ENTRY_GET_TABLE));
  if (getTable == nullptr) {
    delete handle;
    UnxFreeSharedLib(library);
    return nullptr;
  }
  handle->table = getTable(context);
  return handle;
}

int CloseGDSF(DriverHandle *handle) {
  if (handle == nullptr) return 0;
  const int result = img::driver::call<DRV_CLOSE_DRIVER>(handle);
  UnxFreeSharedLib(handle->library);
  delete handle;
  return result;
}

}  // extern "C"
