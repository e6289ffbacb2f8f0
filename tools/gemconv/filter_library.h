// The filter library as a host sees it: loaded with the dynamic loader, its entries taken
// from the entry table that fltLoadPointers hands out.
#pragma once

#include <cstdint>
#include <string>

#include "im_gem2/filter.h"

namespace gemconv {

class FilterLibrary {
 public:
  // Loads the filter from `path`; check loaded() and error() afterwards.
  explicit FilterLibrary(const std::string &path);
  ~FilterLibrary();
  FilterLibrary(const FilterLibrary &) = delete;
  FilterLibrary &operator=(const FilterLibrary &) = delete;

  bool loaded() const { return error_.empty(); }
  const std::string &error() const { return error_; }
  const std::string &path() const { return path_; }

  // Entries of the entry table.
  void *createSetup(const char *profile, const char *setting) const;
  int32_t destroySetup(void *setup) const;
  int32_t escapeSetup(void *setup, int32_t code, int32_t size, void *in) const;
  int importFile(const char *openParameter, const char *device, const char *input,
                 InterpretStructure *interpret) const;
  // Functions the filter exports by name.
  int32_t setDriverMode(void *setup, int32_t mode) const;
  void *globalAlloc(uint32_t size) const;
  void *globalLock(void *handle) const;
  void globalFree(void *handle) const;
  // Whether the filter would find its graphics driver library, and where.
  bool findDriver(std::string &where) const;
  // Keeps the graphics driver library the filter will load in memory for this object's
  // life: the filter loads and unloads it at every import, and a batch of small inputs
  // would otherwise spend most of its time mapping and relocating it again. Does nothing
  // when the driver is not found (the import then reports it).
  void keepDriverLoaded();

 private:
  void *symbol(const char *name);
  void *entry(const char *name) const;

  std::string path_;
  std::string error_;
  void *library_ = nullptr;
  void *driver_ = nullptr;
  SharedLibRecord record_{};
  void *(*createSetup_)(void *, const char *, const char *) = nullptr;
  int32_t (*destroySetup_)(void *) = nullptr;
  int32_t (*escapeSetup_)(void *, int32_t, int32_t, void *, void *, void *) = nullptr;
  int (*importFile_)(void *, const char *, const char *, const char *, InterpretStructure *) = nullptr;
  int (*setDriverMode_)(int32_t, FilterInstance *) = nullptr;
  void *(*globalAlloc_)(uint32_t, uint32_t) = nullptr;
  void *(*globalLock_)(void *) = nullptr;
  int32_t (*globalUnlock_)(void *) = nullptr;
  void *(*globalFree_)(void *) = nullptr;
  int (*findFilter_)(char *, int16_t) = nullptr;
};

// The filter next to this program (../lib/libim_gem2.so), else the loader's own search.
std::string defaultFilterPath();

}  // namespace gemconv
