// The real libqv_unx2.so, loaded as a loader does: its entry table from fltLoadPointers, one
// context, and the operation table, reached through the filter's slot calls.
#pragma once

#include <string>

#include "im_gem2/driver_call.h"
#include "im_gem2.h"

namespace img::test {

class DriverLibrary {
 public:
  DriverLibrary();
  ~DriverLibrary();
  DriverLibrary(const DriverLibrary &) = delete;
  DriverLibrary &operator=(const DriverLibrary &) = delete;

  // The address of an entry of the library's entry table, or null.
  void *entry(const std::string &name) const;
  // A new context with its table; the library record is stored where the context says.
  DriverHandle open();
  // UnLoadGDSF with the library record: releases the contexts bound to it.
  int16_t unload();

  SharedLibRecord record{};

 private:
  void *handle_ = nullptr;
};

// Driver records for a test's calls.
inline DrvPoint pt(int16_t x, int16_t y) {
  DrvPoint p{};
  p.x = x;
  p.y = y;
  return p;
}

inline DrvColorRecord value(int16_t v) {
  DrvColorRecord record{};
  record.value = v;
  return record;
}

}  // namespace img::test
