// A host loads the filter with the dynamic loader and finds its entries in the entry table.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <string>

#include "im_gem2/filter.h"

namespace {

// The host asks dlsym for the loader entry alone; every other address comes from the table that
// this entry fills in.
TEST(HostLoading, EntryTableReachesEveryEntry) {
  const std::string path = std::string(IMG_BUILD_LIB_DIR) + "/libim_gem2.so";
  void *library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto load = reinterpret_cast<void (*)(SharedLibRecord *)>(dlsym(library, "fltLoadPointers"));
  ASSERT_NE(load, nullptr);
  SharedLibRecord record{library, 0, nullptr};
  load(&record);
  ASSERT_EQ(record.entryCount, 8);
  auto entry = [&](const char *name) -> void * {
    for (int i = 0; i < record.entryCount; ++i)
      if (std::strcmp(record.entries[i].name, name) == 0) return record.entries[i].address;
    return nullptr;
  };
  // This entry gets called, so a null pointer has to end the test; the entries below are only
  // checked for presence.
  auto version = reinterpret_cast<int32_t (*)()>(entry("TAVGetFilterVersion"));
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version(), 0x08000004);
  EXPECT_NE(entry("CreateSetup"), nullptr);
  EXPECT_NE(entry("ImportFile"), nullptr);
  EXPECT_NE(entry("szDLLName"), nullptr);
  // The entry addresses lie inside the library, so it is closed after the last use of them.
  dlclose(library);
}

}  // namespace
