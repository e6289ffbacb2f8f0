/*
 * Asks the host utility library for an option value on each call and turns its eight bytes into a
 * function pointer.
 */
#include "tavio/host_opener.h"

#include <cstdint>
#include <cstring>

#include "im_gem2/hostutil.h"

namespace tavio {

HostStreamOpener publishedStreamOpener() {
  uint64_t cell = 0;  // the option's value: the procedure's address, 8 bytes
  uint32_t size = sizeof cell;
  if (UTGetGlobalOption(UT_OPTION_STREAM_OPENER, &cell, &size) != 0) return nullptr;
  HostStreamOpener opener = nullptr;
  // The copy below fills the pointer exactly only if both sizes match.
  static_assert(sizeof opener == sizeof cell);
  std::memcpy(&opener, &cell, sizeof opener);
  return opener;
}

}  // namespace tavio
