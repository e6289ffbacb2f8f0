/*
 * Calls the filter library's exported functions directly and checks the answers a host would get:
 * string loading, the entry table, fixed constants, and how the instance record is filled. The
 * instance tests work on a record inside a memory handle; a test either locks it and passes the
 * pointer, or hands the handle to ImportFile and locks it afterwards to see what was left there.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "im_gem2/filter.h"

namespace {

// A zero-filled instance in a memory handle, as setup makes it.
struct InstanceHandle {
  void *handle = GlobalAlloc(GMEM_MOVEABLE_ZEROINIT, sizeof(FilterInstance) + IMG_OPTIONS_SIZE);
  ~InstanceHandle() { GlobalFree(handle); }
  FilterInstance *lock() const { return static_cast<FilterInstance *>(GlobalLock(handle)); }
};

// copied and result are separate because they can differ: id 42 writes 12 bytes, the terminator
// included, yet returns 0, and a size of 0 writes nothing but returns the text's full length of 5.
struct LoadStringCase {
  int32_t id;
  int32_t size;
  const char *text;  // bytes expected in the buffer
  size_t copied;     // how many of them were written
  int result;
};

class LoadStringTable : public testing::TestWithParam<LoadStringCase> {};

TEST_P(LoadStringTable, CopiesTheTextCutToTheBuffer) {
  const LoadStringCase &c = GetParam();
  char buffer[160];
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(LoadString(nullptr, c.id, buffer, c.size), c.result);
  // Comparing by length, not as C strings, brings the terminator into the check: FILE with 5 bytes
  // includes it, Driver cut to 6 does not.
  EXPECT_EQ(std::string(buffer, c.copied), std::string(c.text, c.copied));
  EXPECT_EQ(buffer[c.copied], '#') << "nothing written beyond the copy";
}

INSTANTIATE_TEST_SUITE_P(
    Ids, LoadStringTable,
    testing::Values(LoadStringCase{9, 144, "FILE", 5, 4}, LoadStringCase{10, 144, "PROFILE", 8, 7},
                    LoadStringCase{42, 144, "Not Defined", 12, 0},
                    LoadStringCase{65535, 144, "Not Defined", 12, 11},
                    LoadStringCase{0x10009, 144, "FILE", 5, 4},  // only the low 16 bits count
                    LoadStringCase{4, 6, "Driver", 6, 6},        // no room for the terminator
                    LoadStringCase{4, 7, "Driver", 7, 6}, LoadStringCase{1, 0, "", 0, 5},
                    LoadStringCase{1, -3, "", 0, 5}));

TEST(EntryTable, FillsALibraryRecord) {
  // The handle is a made-up address that is compared but not followed; loading must leave it
  // alone.
  SharedLibRecord record{reinterpret_cast<void *>(0x1234), 0, nullptr};
  fltLoadPointers(&record);
  EXPECT_EQ(record.handle, reinterpret_cast<void *>(0x1234));
  // The loop below reads 8 entries, so a wrong count has to stop the test here.
  ASSERT_EQ(record.entryCount, 8);
  struct Expected {
    const char *name;
    int64_t number;
  };
  const Expected expected[] = {{"ImportFile", 1001},         {"CreateSetup", 1002},
                               {"DestroySetup", 1003},       {"EditSetup", 1004},
                               {"EscapeSetup", 1005},        {"TAVGetFilterVersion", 1006},
                               {"GetFileInfo", 1007},        {"szDLLName", 1008}};
  for (int i = 0; i < 8; ++i) {
    EXPECT_STREQ(record.entries[i].name, expected[i].name);
    EXPECT_EQ(record.entries[i].number, expected[i].number);
    EXPECT_NE(record.entries[i].address, nullptr);
  }
  EXPECT_EQ(record.entries[0].address, reinterpret_cast<void *>(&ImportFile));
  EXPECT_EQ(record.entries[7].address, static_cast<void *>(import_szDLLName));
}

TEST(EntryTable, NullRecordChangesNothing) {
  SharedLibRecord before{};
  fltLoadPointers(&before);
  // A null record is accepted without effect: a record filled afterwards must get the same entry
  // table as the one filled before.
  fltLoadPointers(nullptr);
  dummy_function();  // the same call with a null record
  SharedLibRecord after{};
  fltLoadPointers(&after);
  EXPECT_EQ(after.entryCount, before.entryCount);
  ASSERT_EQ(after.entries, before.entries);
  EXPECT_STREQ(after.entries[0].name, "ImportFile");
  EXPECT_EQ(after.entries[0].address, reinterpret_cast<void *>(&ImportFile));
}

TEST(EntryPoints, AnswerTheirConstants) {
  EXPECT_EQ(TAVGetFilterVersion(), 0x08000004);
  EXPECT_EQ(GetOptionsSize(), 48);
  EXPECT_EQ(IM_FilterVersion, 1);
  EXPECT_EQ(FileType, 2);
  EXPECT_EQ(nTitle, 5115);
  // Six characters and the terminator.
  EXPECT_EQ(sizeof szIM_Filter, 7u);
  EXPECT_EQ(stricmp(szIM_Filter, "im_gem"), 0);
  EXPECT_EQ(sizeof import_szDLLName, 260u);
}

TEST(Instance, DefaultSettingsOnAFreshInstance) {
  InstanceHandle instance;
  FilterInstance *record = instance.lock();
  // Old values are planted first, so the checks show them replaced and not merely untouched zeros.
  std::strcpy(record->profileSection, "old");
  record->paletteSize = 9;
  EXPECT_EQ(xUseDefaultSettings(record), 1);
  EXPECT_STREQ(record->profileSection, "");
  EXPECT_EQ(std::string(record->driverMode), std::string(szIM_Filter) + ".0");
  EXPECT_STREQ(record->colorTableSource, "FILE");
  EXPECT_EQ(record->paletteSize, 0u);
  EXPECT_EQ(tavSetOptions(record), 1);
}

TEST(Instance, InterpretStructureCopiesAndKeepsTextsForNull) {
  InstanceHandle instance;
  FilterInstance *record = instance.lock();
  record->percentDone = 40;
  record->driver = reinterpret_cast<DriverHandle *>(0x10);
  StatusBlock status{};
  const std::string longText(300, 'x');
  InterpretStructure interpret{};
  interpret.hostDeviceValue = 77;
  interpret.hostText1 = "first";
  interpret.hostText2 = longText.c_str();
  interpret.hostText3 = "third";
  interpret.statusBlock = &status;
  interpret.inputSizeHint = 1234;
  SetInterpretStructure(record, &interpret);
  EXPECT_EQ(record->driver, nullptr);
  // The instance keeps the pointer, not a copy, so the caller's structure has to live as long as
  // the instance uses it.
  EXPECT_EQ(record->interpret, &interpret);
  EXPECT_EQ(record->percentDone, 0);
  EXPECT_EQ(record->statusBlock, &status);
  EXPECT_EQ(record->hostDeviceValue, 77u);
  EXPECT_EQ(record->inputSize, 1234);
  EXPECT_STREQ(record->hostText1, "first");
  EXPECT_EQ(std::string(record->hostText2), longText.substr(0, 143)) << "cut to its 144-byte field";
  EXPECT_STREQ(record->hostText3, "third");

  // Everything but hostText2 is null here. The status block is overwritten even by null, while a
  // null text is skipped.
  InterpretStructure next{};
  next.hostText2 = "second";
  SetInterpretStructure(record, &next);
  EXPECT_STREQ(record->hostText1, "first") << "a null text keeps the earlier one";
  EXPECT_STREQ(record->hostText2, "second");
  EXPECT_STREQ(record->hostText3, "third");
  EXPECT_EQ(record->statusBlock, nullptr);
}

TEST(ImportFile, RecordsTheCallInTheInstance) {
  InstanceHandle instance;
  StatusBlock status{};
  InterpretStructure interpret{};
  interpret.setupHandle = instance.handle;
  interpret.statusBlock = &status;
  // 9000 characters exceed the file name field: 8191 are kept, and the terminator makes 8192
  // bytes.
  const std::string longName(9000, 'n');
  const int result = ImportFile(nullptr, "out.svg", "trace", longName.c_str(), &interpret);
  // The import must fail, but the fields checked below are filled in all the same.
  EXPECT_NE(result, 0);
  FilterInstance *record = instance.lock();
  EXPECT_STREQ(record->openParameter, "out.svg");
  EXPECT_STREQ(record->deviceName, "trace");
  EXPECT_EQ(std::strlen(record->inputFileName), 8191u);
  EXPECT_EQ(record->progressLow, 0u);
  EXPECT_EQ(record->progressHigh, 100u);
  EXPECT_EQ(record->statusBlock, &status);
}

}  // namespace
