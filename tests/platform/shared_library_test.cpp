// Loading libraries, looking up their entries and releasing them.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "im_gem2/sharedlib.h"
#include "support/temp_dir.h"

namespace {

// A name such as "sample_keep" becomes IMG_SAMPLE_LIB_DIR plus "/libsample_keep.so", so the cases
// can use the bare variant name.
std::string samplePath(const char *name) {
  return std::string(IMG_SAMPLE_LIB_DIR) + "/lib" + name + ".so";
}

// RTLD_NOLOAD yields a handle only for a library that is already resident and never loads one. A
// successful query still takes a reference, so it has to be dropped again; otherwise the check
// itself would keep the library in memory and spoil later answers.
bool isLoaded(const std::string &path) {
  void *handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  dlclose(handle);
  return true;
}

using SetWitness = void (*)(int *);
using LastRecordSeen = void *(*)();
using Probe = int (*)();

TEST(UnxLoadSharedLib, TakesTheTableFromFltLoadPointersAndFillsSzDllName) {
  const std::string path = samplePath("sample_no_unload");
  SharedLibRecord *record = UnxLoadSharedLib(path.c_str());
  ASSERT_NE(record, nullptr);
  EXPECT_NE(record->handle, nullptr);
  // Without SAMPLE_UNLOAD_RESULT the table holds Probe, szDLLName, SetWitness, LastRecordSeen and
  // the second Probe, which makes five.
  EXPECT_EQ(record->entryCount, 5);
  auto probe = reinterpret_cast<Probe>(UnxGetProcAddr(record, "Probe"));
  ASSERT_NE(probe, nullptr);  // the first of two entries named alike
  EXPECT_EQ(probe(), 42);
  // The entry points at the library's own 260-byte buffer, so this reads back what loading wrote
  // there. The pointer is valid only until the record is released.
  EXPECT_STREQ(static_cast<const char *>(UnxGetProcAddr(record, "szDLLName")), path.c_str());
  EXPECT_EQ(UnxGetProcAddr(record, "probe"), nullptr);         // case counts
  EXPECT_EQ(UnxGetProcAddr(record, "SampleSymbol"), nullptr);  // not taken from the symbols
  EXPECT_EQ(UnxGetProcAddr(record, nullptr), nullptr);
  UnxFreeSharedLib(record);
  EXPECT_FALSE(isLoaded(path));
}

TEST(UnxLoadSharedLib, LeavesATooLongPathOutOfSzDllName) {
  img::test::TempDir dir;
  // Each round adds a separator and 40 letters until the folder alone has at least 260 characters,
  // so the file's path cannot fit the 260-byte name buffer.
  std::filesystem::path deep = dir.path();
  while (deep.string().size() < 260) deep /= std::string(40, 'd');
  std::filesystem::create_directories(deep);
  const std::string copy = (deep / "libsample.so").string();
  std::filesystem::copy_file(samplePath("sample_no_unload"), copy);
  SharedLibRecord *record = UnxLoadSharedLib(copy.c_str());
  ASSERT_NE(record, nullptr);
  // "unset" is the buffer's initial content: the load succeeds and writes no part of the path, not
  // even a shortened one.
  EXPECT_STREQ(static_cast<const char *>(UnxGetProcAddr(record, "szDLLName")), "unset");
  UnxFreeSharedLib(record);
}

TEST(UnxLoadSharedLib, LoadsALibraryWithoutATableWithNoEntries) {
  const std::string path = samplePath("sample_plain");
  SharedLibRecord *record = UnxLoadSharedLib(path.c_str());
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->entryCount, 0);
  EXPECT_EQ(UnxGetProcAddr(record, "Probe"), nullptr);
  EXPECT_EQ(UnxGetProcAddr(record, "SampleSymbol"), nullptr);
  UnxFreeSharedLib(record);
  EXPECT_FALSE(isLoaded(path));
}

TEST(UnxLoadSharedLib, TakesNoTableFromALibraryItDependsOn) {
  const std::string path = samplePath("sample_dependent");
  SharedLibRecord *record = UnxLoadSharedLib(path.c_str());
  ASSERT_NE(record, nullptr);
  // dlsym on a handle also searches the library's dependencies, so finding the symbol does not
  // prove that this library defines it. The zero count below shows the loader makes that
  // distinction.
  EXPECT_NE(dlsym(record->handle, "fltLoadPointers"), nullptr);  // its dependency's
  EXPECT_EQ(record->entryCount, 0);
  EXPECT_EQ(UnxGetProcAddr(record, "Probe"), nullptr);
  UnxFreeSharedLib(record);
}

TEST(UnxLoadSharedLib, FailsOnWhatCannotBeLoaded) {
  img::test::TempDir dir;
  const std::string notALibrary = dir.file("libnot.so");
  img::test::writeFile(notALibrary, "plain text");
  EXPECT_EQ(UnxLoadSharedLib(notALibrary.c_str()), nullptr);
  EXPECT_EQ(UnxLoadSharedLib(dir.file("missing.so").c_str()), nullptr);
  EXPECT_EQ(UnxLoadSharedLib(nullptr), nullptr);
}

TEST(UnxGetProcAddr, AnswersNullForNullRecords) {
  EXPECT_EQ(UnxGetProcAddr(nullptr, "Probe"), nullptr);
  // The table pointer is null and the count negative, so the lookup has to give up before it reads
  // an entry.
  SharedLibRecord empty{};
  empty.entryCount = -3;
  EXPECT_EQ(UnxGetProcAddr(&empty, "Probe"), nullptr);
  UnxFreeSharedLib(nullptr);  // ignored
}

// One library variant with the number of UnLoadGDSF calls its release should cause, 0 where the
// table has no such entry.
struct UnloadCase {
  const char *library;
  int expectedCalls;
  bool staysLoaded;
};

void PrintTo(const UnloadCase &c, std::ostream *out) { *out << c.library; }

class FreeSharedLib : public testing::TestWithParam<UnloadCase> {};

TEST_P(FreeSharedLib, KeepsTheLibraryOnlyWhenUnLoadGdsfAnswersPositive) {
  const UnloadCase &c = GetParam();
  const std::string path = samplePath(c.library);
  // The last check means something only if the library starts out unloaded. Earlier tests also use
  // sample_no_unload, and they release it before they end.
  ASSERT_FALSE(isLoaded(path));
  SharedLibRecord *record = UnxLoadSharedLib(path.c_str());
  ASSERT_NE(record, nullptr);
  int calls = 0;
  // The counter must be handed over before the release, because the library counts nothing while
  // its witness pointer is null.
  reinterpret_cast<SetWitness>(UnxGetProcAddr(record, "SetWitness"))(&calls);
  // Looked up now because the record cannot be searched once it is released.
  auto lastRecordSeen = reinterpret_cast<LastRecordSeen>(UnxGetProcAddr(record, "LastRecordSeen"));
  UnxFreeSharedLib(record);
  EXPECT_EQ(calls, c.expectedCalls);
  EXPECT_EQ(isLoaded(path), c.staysLoaded);
  // The function lives in the library, so it may be called only while that is still mapped. The
  // record is compared as an address and not read.
  if (c.staysLoaded) {
    EXPECT_EQ(lastRecordSeen(), static_cast<void *>(record));  // called with the record
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, FreeSharedLib,
                         testing::Values(UnloadCase{"sample_keep", 1, true},
                                         UnloadCase{"sample_unload_zero", 1, false},
                                         UnloadCase{"sample_unload_negative", 1, false},
                                         UnloadCase{"sample_no_unload", 0, false}),
                         [](const auto &info) { return std::string(info.param.library); });

}  // namespace
