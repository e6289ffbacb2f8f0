/*
 * Loads the real driver library, lets its fltLoadPointers function fill the library record, and
 * builds driver handles from the entries found there. If loading fails, the record stays empty, so
 * entry() gives null, open() a handle without context or table, and unload() 0. The destructor
 * releases the contexts before dlclose, because the code that releases them is in the library.
 */
#include "tests/devices/driver_library.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>

namespace img::test {

DriverLibrary::DriverLibrary() {
  const std::string path = std::string(IMG_BUILD_LIB_DIR) + "/libqv_unx2.so";
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    ADD_FAILURE() << "cannot load " << path << ": " << dlerror();
    return;
  }
  auto load = reinterpret_cast<void (*)(SharedLibRecord *)>(dlsym(handle_, "fltLoadPointers"));
  if (load == nullptr) {
    ADD_FAILURE() << "no fltLoadPointers";
    return;
  }
  record.handle = handle_;
  load(&record);
}

DriverLibrary::~DriverLibrary() {
  unload();
  if (handle_ != nullptr) dlclose(handle_);
}

void *DriverLibrary::entry(const std::string &name) const {
  for (int16_t i = 0; i < record.entryCount; ++i)
    if (name == record.entries[i].name) return record.entries[i].address;
  return nullptr;
}

DriverHandle DriverLibrary::open() {
  DriverHandle driver{&record, nullptr, nullptr};
  auto openCgi = reinterpret_cast<DrvOpenCgiFn>(entry(DRV_ENTRY_OPEN_CGI));
  auto getTable = reinterpret_cast<DrvGetTableFn>(entry(DRV_ENTRY_GET_TABLE));
  if (openCgi == nullptr || getTable == nullptr) return driver;
  driver.context = openCgi(0);
  // The context keeps the address of this object's record, so the DriverLibrary must outlive the
  // handles it gives out.
  if (driver.context != nullptr) *static_cast<DrvContextHead *>(driver.context)->libraryRecordSlot = &record;
  driver.table = getTable(driver.context);
  return driver;
}

int16_t DriverLibrary::unload() {
  auto release = reinterpret_cast<DrvUnloadFn>(entry(DRV_ENTRY_UNLOAD));
  return release == nullptr ? 0 : release(&record);
}

}  // namespace img::test
