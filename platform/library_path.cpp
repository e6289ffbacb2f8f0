#include "platform/library_path.h"

#include <dlfcn.h>

namespace img::platform {

namespace {

// The address asked about: internal to this library, so no other library loaded into the
// process (another of the family exporting the same names) can stand in for it.
void anchor() {}

}  // namespace

const char *ownLibraryPath() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void *>(&anchor), &info) == 0) return nullptr;
  return info.dli_fname;
}

}  // namespace img::platform
