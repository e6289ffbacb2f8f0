// The driver library's entries: the entry table that fltLoadPointers hands out, one driver
// context per C_OpenCGI, the operation table, and the release of a loader's contexts.
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "devices/driver_context.h"
#include "devices/operation_table.h"
#include "im_gem2/driver_abi.h"
#include "im_gem2/filter.h"

namespace img::devices {

namespace {

// Contexts live until the loader that made them releases its library record (UnLoadGDSF);
// those of a caller that never stored a record live until the library is unloaded.
struct ContextRegistry {
  std::mutex mutex;
  std::vector<std::unique_ptr<DriverContext>> contexts;
};

ContextRegistry &registry() {
  static ContextRegistry instance;
  return instance;
}

void *openCgi(int32_t) {
  try {
    auto context = std::make_unique<DriverContext>();
    ContextBlock *block = context->block();
    ContextRegistry &all = registry();
    const std::lock_guard lock(all.mutex);
    all.contexts.push_back(std::move(context));
    return block;
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}

void **getTable(void *) { return operationTable(); }

int16_t unload(void *libraryRecord) {
  if (libraryRecord == nullptr) return 0;
  ContextRegistry &all = registry();
  const std::lock_guard lock(all.mutex);
  std::erase_if(all.contexts, [&](const std::unique_ptr<DriverContext> &context) {
    return context->block()->libraryRecord == libraryRecord;
  });
  return 0;  // the library may be unloaded
}

template <typename Fn>
void *address(Fn function) {
  return reinterpret_cast<void *>(function);
}

FilterEntry entryTable[] = {
    {DRV_ENTRY_OPEN_CGI, 1, address<DrvOpenCgiFn>(openCgi)},
    {DRV_ENTRY_GET_TABLE, 2, address<DrvGetTableFn>(getTable)},
    {DRV_ENTRY_UNLOAD, 3, address<DrvUnloadFn>(unload)},
};

}  // namespace

}  // namespace img::devices

extern "C" void fltLoadPointers(SharedLibRecord *record) {
  if (record == nullptr) return;
  record->entryCount = static_cast<int16_t>(std::size(img::devices::entryTable));
  record->entries = img::devices::entryTable;
}
