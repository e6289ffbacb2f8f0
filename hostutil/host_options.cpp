// Global options and the global option set of the default host utility library.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <vector>

#include "im_gem2/hostutil.h"

namespace {

using OptionTable = std::map<uint32_t, std::vector<unsigned char>>;

struct OptionSet {
  OptionTable options;
};

// One lock guards both tables and the flag. The tables are independent: an id stored in `global`
// is not found through `set`. copyOut and store take no lock themselves, so their callers must
// hold it.
struct Registry {
  std::mutex lock;
  OptionTable global;
  OptionSet set;
  bool setPublished = false;
};

Registry &registry() {
  static Registry instance;
  return instance;
}

// `size` is the room on entry and the full stored length on return. With 12 bytes stored and room
// for 8, 8 are copied, `*size` becomes 12 and the result is still 0, so a caller detects a cut by
// comparing sizes. With a null `size` nothing is copied; an unknown id leaves `*size` unchanged.
int32_t copyOut(const OptionTable &table, uint32_t id, void *value, uint32_t *size) {
  auto found = table.find(id);
  if (found == table.end()) return -1;
  const auto &bytes = found->second;
  if (size != nullptr) {
    uint32_t room = *size;
    if (value != nullptr) std::memcpy(value, bytes.data(), std::min<size_t>(room, bytes.size()));
    *size = static_cast<uint32_t>(bytes.size());
  }
  return 0;
}

int32_t store(OptionTable &table, uint32_t id, const void *value, uint32_t size) {
  if (value == nullptr) {
    table.erase(id);
    return 0;
  }
  // A memory shortage becomes -1 here, so no bad_alloc passes through the extern "C" callers.
  try {
    const auto *bytes = static_cast<const unsigned char *>(value);
    table[id].assign(bytes, bytes + size);
  } catch (const std::bad_alloc &) {
    return -1;
  }
  return 0;
}

}  // namespace

extern "C" {

int32_t UTGetGlobalOption(uint32_t id, void *value, uint32_t *size) {
  auto &r = registry();
  std::lock_guard guard(r.lock);
  return copyOut(r.global, id, value, size);
}

void *UTGetGlobalOptionSet(void) {
  auto &r = registry();
  std::lock_guard guard(r.lock);
  return r.setPublished ? &r.set : nullptr;
}

// `set` is cast unchecked, so it must come from UTGetGlobalOptionSet. Such a pointer still works
// after the set is unpublished.
int32_t UTGetOption(void *set, uint32_t id, void *value, uint32_t *size) {
  if (set == nullptr) return -1;
  auto &r = registry();
  std::lock_guard guard(r.lock);
  return copyOut(static_cast<OptionSet *>(set)->options, id, value, size);
}

int32_t UTSetGlobalOption(uint32_t id, const void *value, uint32_t size) {
  auto &r = registry();
  std::lock_guard guard(r.lock);
  return store(r.global, id, value, size);
}

int32_t UTSetGlobalSetOption(uint32_t id, const void *value, uint32_t size) {
  auto &r = registry();
  std::lock_guard guard(r.lock);
  // Any call publishes the set, even one that removes an option.
  r.setPublished = true;
  return store(r.set.options, id, value, size);
}

void UTPublishGlobalOptionSet(int32_t published) {
  auto &r = registry();
  std::lock_guard guard(r.lock);
  r.setPublished = published != 0;
}

int32_t UTSetTempDirectory(const char *directory) {
  if (directory == nullptr) {
    auto &r = registry();
    std::lock_guard guard(r.lock);
    r.set.options.erase(UT_OPTION_TEMP_DIRECTORY);
    return 0;
  }
  unsigned char value[UT_OPTION_TEMP_DIRECTORY_SIZE] = {};
  // The 9 bytes held back are the 8 zero bytes in front and one terminating zero; a longer path is
  // cut.
  size_t length = std::min<size_t>(std::strlen(directory), UT_OPTION_TEMP_DIRECTORY_SIZE - 9);
  std::memcpy(value + 8, directory, length);
  return UTSetGlobalSetOption(UT_OPTION_TEMP_DIRECTORY, value, sizeof value);
}

void UTResetOptions(void) {
  {
    // The inner scope drops this lock before UTSetNativeMemory takes its own.
    auto &r = registry();
    std::lock_guard guard(r.lock);
    r.global.clear();
    r.set.options.clear();
    r.setPublished = false;
  }
  UTSetNativeMemory(nullptr, nullptr, nullptr, nullptr);
}

}  // extern "C"
