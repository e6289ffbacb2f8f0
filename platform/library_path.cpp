#include "platform/library_path.h"

#include <dlfcn.h>

namespace img::platform {

namespace {

// The address asked about: internal to this library, so no other library loaded into the
// process (another of the family exporting the same names) can stand in for it.
void anchor() {}

}  // namespace

const char *ownLibraryPath() {
  // Asked once: the answer cannot change while this library is loaded, and every import's
  // driver search asks (the loader's answer costs a walk over all loaded objects).
  static const char *const path = [] {
    Dl_info info{};
    return dladdr(reinterpret_cast<void *>(&anchor), &info) == 0 ? nullptr : info.dli_fname;
  }();
  return path;
}

}  // namespace img::platform
