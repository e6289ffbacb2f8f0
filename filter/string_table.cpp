// The filter's built-in strings: keys and values of its profile.
#include <cstdint>
#include <cstring>
#include <iterator>

#include "im_gem2/filter.h"

namespace {

struct StringEntry {
  uint16_t id;
  const char *text;
};

// Looked up in order; the last entry also answers every id that is not here.
constexpr StringEntry kStringTable[] = {
    {0, "~Defaults"}, {1, "~Mode"}, {2, "~Header"}, {3, "~Default Mode"},
    {4, "Driver"},    {5, "ColorTableSource"},      {6, "DefaultFileSpec"},
    {7, "Font"},      {8, "Color"},                 {9, "FILE"},
    {10, "PROFILE"},  {65535, "Not Defined"},
};

}  // namespace

extern "C" int LoadString(void *, int32_t id, char *buffer, int32_t size) {
  const auto wanted = static_cast<uint16_t>(id);
  const StringEntry *entry = std::end(kStringTable) - 1;
  bool found = false;
  for (const StringEntry &candidate : kStringTable) {
    if (candidate.id == wanted) {
      entry = &candidate;
      found = true;
      break;
    }
  }
  const size_t length = std::strlen(entry->text);
  if (buffer != nullptr && size > 0) {
    const auto room = static_cast<size_t>(size);
    // A text that does not fit with its terminator is cut to the buffer, unterminated.
    std::memcpy(buffer, entry->text, length >= room ? room : length + 1);
  }
  return found ? static_cast<int>(length) : 0;
}
