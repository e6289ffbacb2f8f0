// Profile lookups: a key's value, a section's key names, a key's number.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "im_gem2/platform.h"
#include "im_gem2/profile.h"
#include "im_gem2/tavio.h"
#include "platform/profile_lines.h"
#include "platform/profile_open.h"
#include "platform/profile_text.h"

namespace {

using img::platform::CleanProfileLine;
using img::platform::ProfileLineReader;

// Values read for GetPrivateProfileInt fit this buffer.
constexpr uint32_t kNumberBufferSize = 32;

struct FreeDeleter {
  void operator()(void *p) const { std::free(p); }
};

// Scans the profile for the section, calls onSectionStart at each header that starts it and
// hands each of its key lines, cleaned (brackets and quotes kept), to onKeyLine, which
// returns true to end the scan. A section ends at a line whose first character is '['; that
// line is not compared, but a later header of the same name starts the section again. A
// profile that cannot be read has no sections.
template <typename OnSectionStart, typename OnKeyLine>
void scanSection(const char *profile, const char *section, OnSectionStart onSectionStart, OnKeyLine onKeyLine) {
  std::unique_ptr<char, FreeDeleter> wanted(strdup(section));
  if (!wanted) return;
  CleanProfileLine(wanted.get(), img::platform::kCleanHeader);
  void *stream = img::platform::openProfile(profile, TAV_OPEN_READ);
  if (stream == nullptr) return;
  ProfileLineReader reader(stream);
  bool inSection = false;
  while (reader.nextPiece()) {
    char *line = reader.piece();
    if (inSection && line[0] == '[') {
      inSection = false;
      continue;
    }
    if (!inSection) {
      // Blank lines and comments clean to nothing and so never start the section.
      inSection = img::platform::cleanedHeaderEquals(line, wanted.get());
      if (inSection) onSectionStart();
      continue;
    }
    CleanProfileLine(line, img::platform::kCleanKeyLine);
    if (line[0] == '\0') continue;  // blank lines and comments
    if (onKeyLine(line)) break;
  }
  INIclose(stream);
}

// Copies text into buffer cleared to size bytes, cut to size - 1 characters; the count copied.
uint32_t copyCleared(char *buffer, uint32_t size, const char *text) {
  std::memset(buffer, 0, size);
  const size_t length = strnlen(text, size - 1);
  std::memcpy(buffer, text, length);
  return static_cast<uint32_t>(length);
}

uint32_t lookUpValue(const char *section, const char *key, char *buffer, uint32_t size,
                     const char *profile, uint32_t result) {
  scanSection(profile, section, [] {}, [&](char *line) {
    char *equals = std::strchr(line, '=');
    const char *value = "";
    if (equals != nullptr) {
      *equals = '\0';
      value = img::platform::TrimProfileText(equals + 1, '"');
    }
    if (stricmp(line, key) != 0) return false;
    result = copyCleared(buffer, size, value);
    return true;
  });
  return result;
}

// Writes the key names of the section one after another, each with its zero byte, the list
// ending in a second zero byte. A name that does not fit is cut so that the buffer ends in
// two zero bytes, and listing stops.
uint32_t listKeys(const char *section, char *buffer, uint32_t size, const char *profile, uint32_t result) {
  bool listing = false;
  size_t used = 0;
  const auto startList = [&] {
    if (listing) return;  // a later header of the same name goes on with the list
    std::memset(buffer, 0, size);  // the list replaces the default
    listing = true;
    result = 0;
  };
  scanSection(profile, section, startList, [&](char *line) {
    if (char *equals = std::strchr(line, '=')) *equals = '\0';
    const size_t length = std::strlen(line);
    // An empty name would end the list early and hide the names after it.
    if (length == 0) return false;
    if (used + length + 1 < size) {
      std::memcpy(buffer + used, line, length + 1);
      used += length + 1;
      result = static_cast<uint32_t>(used);
      return false;
    }
    if (size >= 2) {
      if (used + 2 < size) std::memcpy(buffer + used, line, size - 2 - used);
      buffer[size - 2] = '\0';
      buffer[size - 1] = '\0';
    } else {
      buffer[0] = '\0';
    }
    result = size - 1;
    return true;
  });
  return result;
}

// The value of a hexadecimal digit in either case, or -1.
int hexadecimalDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Digits up to the first that is not one; higher digits wrap out of the 32 bits.
uint32_t hexadecimalValue(const char *digits) {
  uint32_t value = 0;
  for (const char *c = digits; hexadecimalDigit(*c) >= 0; ++c)
    value = value * 16u + static_cast<uint32_t>(hexadecimalDigit(*c));
  return value;
}

uint32_t decimalValue(const char *digits) {
  uint32_t value = 0;
  for (const char *c = digits; *c >= '0' && *c <= '9'; ++c) value = value * 10u + static_cast<uint32_t>(*c - '0');
  return value;
}

}  // namespace

extern "C" {

uint32_t GetPrivateProfileString(const char *section, const char *key, const char *defaultValue,
                                 char *buffer, uint32_t size, const char *profile) {
  if (section == nullptr || section[0] == '\0' || defaultValue == nullptr) return 0;
  // Without room for a character nothing is copied, so nothing need be read.
  if (buffer == nullptr || size == 0) return 0;
  const uint32_t result = copyCleared(buffer, size, defaultValue);
  return key != nullptr ? lookUpValue(section, key, buffer, size, profile, result)
                        : listKeys(section, buffer, size, profile, result);
}

uint32_t GetProfileString(const char *section, const char *key, const char *defaultValue, char *buffer,
                          uint32_t size) {
  return GetPrivateProfileString(section, key, defaultValue, buffer, size, IMG_DEFAULT_PROFILE);
}

uint32_t GetPrivateProfileInt(const char *section, const char *key, int32_t defaultValue, const char *profile) {
  char value[kNumberBufferSize];
  if (GetPrivateProfileString(section, key, "", value, sizeof value, profile) == 0)
    return static_cast<uint32_t>(defaultValue);
  if (value[0] == '0' && (value[1] == 'x' || value[1] == 'X')) return hexadecimalValue(value + 2);
  return decimalValue(value);
}

uint32_t GetProfileInt(const char *section, const char *key, int32_t defaultValue) {
  return GetPrivateProfileInt(section, key, defaultValue, IMG_DEFAULT_PROFILE);
}

}  // extern "C"
