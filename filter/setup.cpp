// Setup: instances made from the filter's profile, settings loaded from it, settings switched
// by mode number, instances freed.
#include <cstdio>
#include <cstring>

#include "filter/setting_values.h"
#include "filter/text_field.h"
#include "im_gem2/filter.h"
#include "im_gem2/profile.h"
#include "im_gem2/tavio.h"
#include "platform/library_path.h"

extern "C" {
void *hInst = nullptr;
}

namespace {

// String-table ids of the profile's keys and values.
constexpr int32_t kModeKeyId = 1;              // "~Mode"
constexpr int32_t kDriverKeyId = 4;            // "Driver"
constexpr int32_t kColorTableSourceKeyId = 5;  // "ColorTableSource"
constexpr int32_t kFontKeyId = 7;              // "Font"
constexpr int32_t kColorKeyId = 8;             // "Color"
constexpr int32_t kFileValueId = 9;            // "FILE": colours from the metafile

constexpr int32_t kDestroyFailed = -7;
constexpr uint32_t kColorTableSourceSize = 10;
constexpr uint32_t kColorValueSize = 50;
constexpr uint32_t kFontValueSize = 150;
constexpr uint32_t kKeyListSize = 4096;
constexpr uint32_t kModeValueSize = 13;

// A string of the table, in a buffer big enough for every entry.
struct TableString {
  explicit TableString(int32_t id) { LoadString(nullptr, id, text, sizeof text); }
  char text[32] = {};
};

// Keys of indexed lists: "Color[000]", "Font[001]"...
struct IndexedKey {
  IndexedKey(const char *name, int index) { std::snprintf(text, sizeof text, "%s[%03d]", name, index); }
  char text[48];
};

// The value of `key` in the instance's setting, with an empty default; its length.
uint32_t settingValue(const FilterInstance *instance, const char *key, char *buffer, uint32_t size) {
  return GetPrivateProfileString(instance->profileSection, key, "", buffer, size, instance->profileFile);
}

void loadColors(FilterInstance *instance) {
  const TableString colorKey(kColorKeyId);
  uint32_t count = 0;
  for (; count < IMG_MAX_COLORS; ++count) {
    char value[kColorValueSize];
    if (settingValue(instance, IndexedKey(colorKey.text, static_cast<int>(count)).text, value, sizeof value) == 0)
      break;
    img::filter::parseColorValue(value, instance->profilePalette[count], instance->profilePaletteNames[count]);
  }
  instance->profileColorCount = count;
}

void loadFonts(FilterInstance *instance) {
  const TableString fontKey(kFontKeyId);
  int32_t count = 0;
  for (; count < IMG_MAX_FONTS; ++count) {
    char value[kFontValueSize];
    if (settingValue(instance, IndexedKey(fontKey.text, count + 1).text, value, sizeof value) == 0) break;
    img::filter::parseFontValue(value, instance->faceNames[count], instance->substituteNames[count]);
  }
  instance->fontCount = count;
}

// The library's own path, for a host that loaded it without UnxLoadSharedLib (which would have
// filled import_szDLLName): stored as that loader would, when it fits.
void rememberLibraryPath() {
  if (import_szDLLName[0] != '\0') return;
  const char *own = img::platform::ownLibraryPath();
  if (own != nullptr && std::strlen(own) < sizeof import_szDLLName) img::copyText(import_szDLLName, own);
}

// Frees a memory handle when it goes out of scope, unless released.
struct HandleGuard {
  void *handle;
  ~HandleGuard() {
    if (handle != nullptr) GlobalFree(handle);
  }
  void *release() {
    void *h = handle;
    handle = nullptr;
    return h;
  }
};

}  // namespace

extern "C" {

void *xCreateSetup(void *module, const char *profileName, const char *settingName) {
  hInst = module;
  strupr(szIM_Filter);
  HandleGuard guard{GlobalAlloc(GMEM_MOVEABLE_ZEROINIT, sizeof(FilterInstance))};
  auto *instance = static_cast<FilterInstance *>(GlobalLock(guard.handle));
  if (instance == nullptr) return nullptr;
  instance->setupMarker = IMG_SETUP_MARKER;

  // Without a name, GetProfileDirectory names the profile after the library.
  if (profileName != nullptr && profileName[0] != '\0') img::copyText(instance->profileFile, profileName);
  else rememberLibraryPath();
  if (GetProfileDirectory(instance->profileFile, import_szDLLName) != 0) {
    instance->profileFile[0] = '\0';
    xUseDefaultSettings(instance);
    GlobalUnlock(guard.handle);
    return guard.release();
  }

  if (settingName != nullptr && settingName[0] != '\0') {
    img::copyText(instance->profileSection, settingName);
  } else {
    GetPrivateProfileString(szIM_Filter, TableString(kModeKeyId).text, "", instance->profileSection,
                            sizeof instance->profileSection, instance->profileFile);
  }
  const int loaded = xLoadProfile(instance, 1, 1);
  GlobalUnlock(guard.handle);
  return loaded == 0 ? nullptr : guard.release();
}

int32_t xDestroySetup(void *handle) {
  if (GlobalLock(handle) == nullptr) return kDestroyFailed;
  GlobalUnlock(handle);
  GlobalFree(handle);
  return 0;
}

int32_t xEditSetup(void) { return 0; }

int xLoadProfile(FilterInstance *instance, int32_t loadFontTable, int32_t loadPalette) {
  if (settingValue(instance, TableString(kDriverKeyId).text, instance->driverMode, sizeof instance->driverMode) == 0)
    return 0;
  settingValue(instance, TableString(kColorTableSourceKeyId).text, instance->colorTableSource, kColorTableSourceSize);
  if (loadPalette != 0) loadColors(instance);
  if (loadFontTable != 0) loadFonts(instance);
  const TableString file(kFileValueId);
  instance->paletteSize = stricmp(instance->colorTableSource, file.text) == 0 ? 0 : instance->profileColorCount;
  return tavSetOptions(instance);
}

int32_t SetDriverMode(int32_t mode, FilterInstance *instance) {
  constexpr int32_t kLoaded = 0;
  constexpr int32_t kNotFound = 1;
  char wanted[32];
  std::snprintf(wanted, sizeof wanted, "%s.%d", szIM_Filter, mode);
  auto *keys = static_cast<char *>(memalloc(kKeyListSize));
  if (keys != nullptr)
    GetPrivateProfileString(szIM_Filter, nullptr, "", keys, kKeyListSize, instance->profileFile);
  // Keys beginning with '*' are tried first, then those beginning with neither '*' nor '~'.
  for (int pass = 0; keys != nullptr && keys[0] != '\0' && pass < 2; ++pass) {
    for (char *key = keys; *key != '\0'; key += std::strlen(key) + 1) {
      const bool starred = key[0] == '*';
      if (pass == 0 ? !starred : (starred || key[0] == '~')) continue;
      char value[kModeValueSize];
      GetPrivateProfileString(szIM_Filter, key, "", value, sizeof value, instance->profileFile);
      if (stricmp(value, wanted) != 0) continue;
      img::copyText(instance->profileSection, key);
      xLoadProfile(instance, 1, 1);
      if_free(reinterpret_cast<void **>(&keys));
      return kLoaded;
    }
  }
  if_free(reinterpret_cast<void **>(&keys));
  img::copyText(instance->driverMode, wanted);
  return kNotFound;
}

}  // extern "C"
