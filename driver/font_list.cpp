// The font list the driver receives: the font table's substitute names, or given names
// mapped through the font table.
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "im_gem2/driver_call.h"
#include "driver/status_protocol.h"
#include "im_gem2/driver.h"

namespace {

using img::driver::call;

// Limit for SetFontList only; SetFarFontList passes on as many names as it is given.
constexpr int32_t kMaxListedFonts = 32;

// Folds only the letters a to z, independent of the locale: 'a' (97) becomes 'A' (65), while bytes
// above 127 must match exactly.
bool equalIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// The instance's font table, its names terminated within their fields. Only the first
// `count` entries are filled: no other is read.
struct FontTable {
  int32_t count = 0;
  char faces[IMG_MAX_FONTS][IMG_FONT_NAME_SIZE];
  char substitutes[IMG_MAX_FONTS][IMG_FONT_NAME_SIZE];

  explicit FontTable(const FilterInstance &instance) {
    count = instance.fontCount < 0 ? 0 : instance.fontCount;
    if (count > IMG_MAX_FONTS) count = IMG_MAX_FONTS;
    for (int32_t i = 0; i < count; ++i) {
      std::memcpy(faces[i], instance.faceNames[i], IMG_FONT_NAME_SIZE - 1);
      faces[i][IMG_FONT_NAME_SIZE - 1] = '\0';
      std::memcpy(substitutes[i], instance.substituteNames[i], IMG_FONT_NAME_SIZE - 1);
      substitutes[i][IMG_FONT_NAME_SIZE - 1] = '\0';
    }
  }

  // The substitute of the first entry whose face or substitute name is `name`, or `name`.
  const char *map(const char *name) const {
    const std::string_view wanted(name);
    for (int32_t i = 0; i < count; ++i)
      if (equalIgnoringCase(wanted, faces[i]) || equalIgnoringCase(wanted, substitutes[i]))
        return substitutes[i];
    // An unknown name goes through unchanged, as the caller's own pointer.
    return name;
  }
};

int sendFontList(FilterInstance *instance, int32_t count, const char *const *names) {
  const FontTable table(*instance);
  // The table's own substitutes need no allocation; given names may be any number.
  std::array<const char *, IMG_MAX_FONTS> substitutes;
  std::vector<const char *> mapped;
  std::span<const char *const> list;
  if (count == 0) {
    for (int32_t i = 0; i < table.count; ++i) substitutes[static_cast<size_t>(i)] = table.substitutes[i];
    list = std::span(substitutes.data(), static_cast<size_t>(table.count));
  } else if (count > 0 && names != nullptr) {
    mapped.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
      mapped.push_back(names[i] == nullptr ? nullptr : table.map(names[i]));
    list = mapped;
  }
  if (const int r = SetDeviceFontList(instance); r != 0) return r;
  if (!list.empty())
    call<DRV_FONT_LIST>(instance, static_cast<int32_t>(list.size()), list.data());
  const int code = img::driver::pendingErrorCode(instance);
  if (code != 0) img::driver::reportError(instance, code);
  return code;
}

}  // namespace

extern "C" {

int SetFontList(FilterInstance *instance, int32_t count, const char *const *names) {
  return SetFarFontList(instance, count > kMaxListedFonts ? kMaxListedFonts : count, names);
}

int SetFarFontList(FilterInstance *instance, int32_t count, const char *const *names) {
  if (instance == nullptr) return 0;
  // Building the list can throw, and the exception must not leave this C interface; it becomes a
  // reported result code.
  try {
    return sendFontList(instance, count, names);
  } catch (const std::bad_alloc &) {
    img::driver::reportError(instance, IMG_RESULT_NO_MEMORY);
    return IMG_RESULT_NO_MEMORY;
  }
}

int SetDeviceFontList(FilterInstance *) { return 0; }

}  // extern "C"
