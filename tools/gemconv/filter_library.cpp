/*
 * Loads the import filter at run time and wraps its functions in typed calls. The constructor
 * opens the library, lets it fill a table of entry points and binds each function from that table
 * or by its exported name. A missing CreateSetup, DestroySetup or ImportFile sets the error text;
 * the other functions are optional, and their wrappers return a fallback value when one is absent.
 * Wrappers for the required three do not check, so callers must see that loading succeeded first.
 */
#include "filter_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

namespace gemconv {

namespace {

constexpr const char *kDriverLibrary = "libqv_unx2.so";
constexpr int16_t kDriverPathSize = 260;

template <typename F>
void bind(F &function, void *address) {
  function = reinterpret_cast<F>(address);
}

}  // namespace

std::string defaultFilterPath() {
  std::error_code error;
  // The link names the running program, so the library is found whatever the current folder is.
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    // The installed layout first, then the build tree's (bin/ and lib/ side by side).
    for (const char *relative : {GEMCONV_LIBDIR_FROM_BINDIR, "../lib"}) {
      const auto candidate = (self.parent_path() / relative / "libim_gem2.so").lexically_normal();
      if (std::filesystem::exists(candidate, error)) return candidate.string();
    }
  }
  // A bare name without a slash leaves the search to dlopen and its usual library paths.
  return "libim_gem2.so";
}

FilterLibrary::FilterLibrary(const std::string &path) : path_(path) {
  // RTLD_NOW makes an unresolved function fail here, where it can be reported, and not in the
  // middle of an import.
  library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library_ == nullptr) {
    const char *why = dlerror();
    error_ = "cannot load the filter library " + path + (why ? std::string(": ") + why : "");
    // Nothing may be looked up after this failure: dlsym with a null handle would search the whole
    // program.
    return;
  }
  auto load = reinterpret_cast<void (*)(SharedLibRecord *)>(symbol("fltLoadPointers"));
  if (load != nullptr) {
    // The handle is set before the call, so the library sees it while filling the record.
    record_.handle = library_;
    load(&record_);
  }
  bind(createSetup_, entry("CreateSetup"));
  bind(destroySetup_, entry("DestroySetup"));
  bind(escapeSetup_, entry("EscapeSetup"));
  bind(importFile_, entry("ImportFile"));
  bind(setDriverMode_, symbol("SetDriverMode"));
  bind(globalAlloc_, symbol("GlobalAlloc"));
  bind(globalLock_, symbol("GlobalLock"));
  bind(globalUnlock_, symbol("GlobalUnlock"));
  bind(globalFree_, symbol("GlobalFree"));
  bind(findFilter_, symbol("FindFilter"));
  if (createSetup_ == nullptr || destroySetup_ == nullptr || importFile_ == nullptr)
    error_ = path + " is not an import filter: its entry table lacks CreateSetup, DestroySetup or ImportFile";
}

FilterLibrary::~FilterLibrary() {
  // The driver's handle is closed before the filter's.
  if (driver_ != nullptr) dlclose(driver_);
  if (library_ != nullptr) dlclose(library_);
}

void FilterLibrary::keepDriverLoaded() {
  std::string where;
  // This extra reference keeps the driver mapped when other users close it, so it need not be
  // loaded again for each file. A failure leaves driver_ null and is not reported here.
  if (driver_ == nullptr && findDriver(where)) driver_ = dlopen(where.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void *FilterLibrary::symbol(const char *name) { return dlsym(library_, name); }

void *FilterLibrary::entry(const char *name) const {
  // Unnamed slots are skipped and the first match wins.
  for (int i = 0; i < record_.entryCount; ++i)
    if (record_.entries[i].name != nullptr && std::strcmp(record_.entries[i].name, name) == 0)
      return record_.entries[i].address;
  return nullptr;
}

void *FilterLibrary::createSetup(const char *profile, const char *setting) const {
  return createSetup_(nullptr, profile, setting);
}

int32_t FilterLibrary::destroySetup(void *setup) const { return destroySetup_(setup); }

int32_t FilterLibrary::escapeSetup(void *setup, int32_t code, int32_t size, void *in) const {
  return escapeSetup_ == nullptr ? -1 : escapeSetup_(setup, code, size, in, nullptr, nullptr);
}

int FilterLibrary::importFile(const char *openParameter, const char *device, const char *input,
                              InterpretStructure *interpret) const {
  return importFile_(nullptr, openParameter, device, input, interpret);
}

int32_t FilterLibrary::setDriverMode(void *setup, int32_t mode) const {
  if (setDriverMode_ == nullptr || globalLock_ == nullptr) return 1;
  // A setup is a memory handle, so it is locked to get the instance's address and unlocked once
  // the mode is set. A missing function or a failed lock gives 1, which callers treat like any
  // other nonzero failure.
  auto *instance = static_cast<FilterInstance *>(globalLock_(setup));
  if (instance == nullptr) return 1;
  const int32_t result = setDriverMode_(mode, instance);
  if (globalUnlock_ != nullptr) globalUnlock_(setup);
  return result;
}

void *FilterLibrary::globalAlloc(uint32_t size) const {
  return globalAlloc_ == nullptr ? nullptr : globalAlloc_(GMEM_MOVEABLE_ZEROINIT, size);
}

void *FilterLibrary::globalLock(void *handle) const {
  return globalLock_ == nullptr ? nullptr : globalLock_(handle);
}

void FilterLibrary::globalFree(void *handle) const {
  if (globalFree_ != nullptr) globalFree_(handle);
}

bool FilterLibrary::findDriver(std::string &where) const {
  if (findFilter_ == nullptr) return false;
  char buffer[kDriverPathSize] = {};
  // The buffer goes in with the library's name and comes back with the place it was found. Copying
  // at most 259 characters into zeroed memory keeps the closing zero.
  std::strncpy(buffer, kDriverLibrary, sizeof buffer - 1);
  // Only the result 1 counts as found; otherwise where is left unchanged.
  if (findFilter_(buffer, kDriverPathSize) != 1) return false;
  where = buffer;
  return true;
}

}  // namespace gemconv
