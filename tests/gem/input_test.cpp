// The three sources of input, the host's answers, profile settings and real metafiles.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "gem/import_harness.h"
#include "support/gem_builder.h"
#include "support/temp_dir.h"

namespace img::test {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Not;

// Runs whole imports through runImport and compares what comes back: the result code, the lines
// the driver received and the status calls. Most metafiles are built in memory, record by record,
// with GemFile; one test reads sample files from disk. ImportOptions carries what a test varies,
// such as the input source, the host's answers, the palette of the instance or an error planted in
// the driver. The imports share one filter instance that persists between them, so a test that
// changes it puts the defaults back with resetInstance before it ends.
TEST(Input, EverySourceEndsAsTheSameFileDoes) {
  struct Case {
    const char *name;
    std::string bytes;
    int result;
  } cases[] = {
      {"complete", GemFile().record(17, {}, {2}).record(6, {{1, 2}, {3, 4}}).record(5, {}, {1, 2, 3, 4}, 21).end().bytes(), 0},
      // The last record's declared end is the end of the data: the next read meets it.
      {"no end record", GemFile().record(6, {{1, 2}}).record(17, {}, {3, 0, 0}).bytes(), 0},
      {"skip to the very end", GemFile().record(6, {{1, 2}}).record(5, {}, {1, 2, 3, 4}, 21).bytes(), 0},
      {"end record cut", GemFile().record(6, {{1, 2}}).bytes() + "\xFF", 1},
      {"skip past the end", GemFile().recordWithCounts(5, 0, 4, 21, {1, 2, 3}).bytes(), 1},
      {"move past the end", GemFile().recordWithCounts(112, 0, 40, 0, {1, 2}).bytes(), 14},
      // A record cut by the end of the data, its handler reading less than it declares.
      {"cut record", GemFile().recordWithCounts(17, 0, 20, 0, {2, 6, 1, 0, 1, 2}).bytes(), 0},
      {"cut area element", GemFile().recordWithCounts(11, 2, 0, 1, {10, 20}).bytes(), 0},
      {"header longer than the data", GemFile(GemHeader{.headerWords = 40}).record(6, {{1, 2}}).end().bytes(), -23},
  };
  for (const Case &c : cases) {
    // The file import is the reference: its result is checked against the table, and the other
    // sources are then held to this same run, lines and status calls included. A source that ends
    // a read or a move at a different point shows up here even when the result code agrees.
    const ImportRun file = runImport(c.bytes);
    EXPECT_EQ(file.result, c.result) << c.name;
    for (InputSource source : kEverySource) {
      if (source == InputSource::kFile) continue;
      ImportOptions options;
      options.source = source;
      const ImportRun other = runImport(c.bytes, options);
      EXPECT_EQ(other.result, file.result) << c.name << ", " << sourceName(source);
      EXPECT_EQ(other.lines, file.lines) << c.name << ", " << sourceName(source);
      EXPECT_EQ(other.status, file.status) << c.name << ", " << sourceName(source);
    }
  }
}

TEST(Input, CancelAfterTheFirstRecordStillClosesThePictureAndDevice) {
  ImportOptions options;
  options.answers = {0, 1, 1};  // the range; the first progress report; "stop?" yes
  const ImportRun run = runImport(GemFile().record(6, {{1, 2}}).record(6, {{3, 4}}).end().bytes(), options);
  EXPECT_EQ(run.result, 61);
  // Cancelling is not an error: no call of kind 3 is made, and the code 61 arrives in a last call
  // of kind 2 instead.
  EXPECT_THAT(run.errors(), IsEmpty());
  EXPECT_THAT(run.body(), ElementsAre("polyline 1 (1,2)"));
  EXPECT_THAT(run.lines, Contains("endPicture"));
  EXPECT_THAT(run.lines, Contains("closeWorkstation"));
  EXPECT_EQ(run.status.back(), (StatusCall{2, 61, 0, 0, 0}));
}

TEST(Input, AStopWishTheHostTakesBackContinues) {
  ImportOptions options;
  // The 1 answers the first progress report and the 0 the question that follows it, so the stop is
  // withdrawn and both polylines reach the driver.
  options.answers = {0, 1, 0};
  const ImportRun run = runImport(GemFile().record(6, {{1, 2}}).record(6, {{3, 4}}).end().bytes(), options);
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.body().size(), 2u);
}

TEST(Input, WithoutACallbackNothingIsReportedAndTheImportRunsToItsEnd) {
  ImportOptions options;
  options.nullCallback = true;
  const ImportRun run = runImport(GemFile().record(6, {{1, 2}}).record(10).end().bytes(), options);
  // The record with opcode 10 makes the result -24. With no callback there is no status call to
  // carry that code, so the return value alone tells of it.
  EXPECT_EQ(run.result, -24);
  EXPECT_THAT(run.status, IsEmpty());
  EXPECT_THAT(run.body(), ElementsAre("polyline 1 (1,2)"));
}

TEST(Input, ADriverErrorAfterARecordEndsTheRunWithItsCode) {
  if (onTraceDevice()) GTEST_SKIP() << "needs the recording driver's answers";
  ImportOptions options;
  options.steerDriver = [] {
    // The function comes back as a bare pointer, so this cast has to repeat the signature of
    // rd_raise_after exactly. The error becomes pending when the first polyline is recorded, and
    // the check after that record picks it up.
    reinterpret_cast<void (*)(const char *, int16_t, int16_t)>(recordingDriverFunction("rd_raise_after"))(
        "polyline", 304, 0);
  };
  const ImportRun run = runImport(GemFile().record(6, {{1, 2}}).record(6, {{3, 4}}).end().bytes(), options);
  EXPECT_EQ(run.result, 19);
  EXPECT_THAT(run.errors(), ElementsAre(19));
  EXPECT_THAT(run.lines, Contains("resetError"));
  // The second polyline is missing because the run ends at the first failed check, after the
  // driver's error has been reset.
  EXPECT_THAT(run.body(), ElementsAre("polyline 1 (1,2)", "resetError"));
}

TEST(Input, AProfilePaletteOf20ColoursReachesTheDriver) {
  resetInstance();
  ImportOptions options;
  options.setup = [](FilterInstance &instance) {
    // Valid indexes are then 0 to 19, so fill colour 20 below falls back to 0 while 19 passes.
    instance.paletteSize = 20;
    for (int i = 0; i < 20; ++i)
      for (int k = 0; k < 3; ++k) instance.profilePalette[i][k] = static_cast<uint8_t>(i * 10 + k);
  };
  const ImportRun run = runImport(GemFile().record(25, {}, {20}).record(25, {}, {19}).end().bytes(), options);
  resetInstance();
  std::string table;
  for (const auto &line : run.lines)
    if (line.rfind("colorTable", 0) == 0) table = line;
  // An import that sent no colour table leaves the string empty, which fails both checks.
  EXPECT_TRUE(table.starts_with("colorTable 0 20 rgb(255,255,255) rgb(0,0,0) rgb(255,0,0) ")) << table;
  EXPECT_TRUE(table.ends_with(" rgb(127,0,127) rgb(160,161,162) rgb(170,171,172) rgb(180,181,182) rgb(190,191,192)"))
      << table;
  EXPECT_THAT(run.body(), ElementsAre("fillColor 0", "fillColor 19"));
}

TEST(Input, AProfileSettingsPaletteAndFontTableReachTheDriver) {
  std::string profile = "[IM_GEM]\n~Mode=Main\n[Main]\nDriver=IM_GEM.0\nColorTableSource=PROFILE\n";
  for (int i = 0; i < 20; ++i) {
    char line[64];
    // Entry 16 becomes (116, 50, 16). The longest line has 32 characters, which leaves room in the
    // buffer.
    std::snprintf(line, sizeof line, "Color[%03d]=(%d, %d, %d), \"c%d\"\n", i, 100 + i, 50, i, i);
    profile += line;
  }
  profile += "Font[001]=\"Swiss 721\", \"Arial\"\nFont[002]=\"Dutch 801 Roman\", \"Times\"\n";
  const std::string path = harnessFolder() + "/setting.ini";
  writeFile(path, profile);
  // The next runImport uses the instance made here; the reset after it keeps this palette and
  // these fonts out of later tests.
  ASSERT_TRUE(instanceFromProfile(path));
  const ImportRun run = runImport(GemFile().record(21, {}, {14}).text(0, 0, "a").record(17, {}, {19}).end().bytes());
  resetInstance();
  EXPECT_EQ(run.result, 0);
  EXPECT_THAT(run.lines, Contains("fontList 2 \"Arial\" \"Times\""));
  std::string table;
  for (const auto &line : run.lines)
    if (line.rfind("colorTable", 0) == 0) table = line;
  // Entries 0 to 15 are always the defaults; the profile's 16 to 19 keep their places.
  EXPECT_TRUE(table.starts_with("colorTable 0 20 rgb(255,255,255) rgb(0,0,0) ")) << table;
  EXPECT_TRUE(table.ends_with(" rgb(127,0,127) rgb(116,50,16) rgb(117,50,17) rgb(118,50,18) rgb(119,50,19)")) << table;
  // Index 2 selects the second name of the font list, and record 17 sets the line and the edge
  // colour together.
  EXPECT_THAT(run.body(), ElementsAre("transparency 1", "textFontIndex 2", "text (0,0) 1 \"a\"", "lineColor 19",
                                      "edgeColor 19"));
}

// Counts the records of a metafile by their heads, the end record included.
int countRecords(const std::string &bytes) {
  auto word = [&](size_t at) {
    return static_cast<int16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
  };
  // The third byte gives the header's length in words, so 24 there puts the first record at byte
  // 48. The string must hold at least three bytes.
  size_t at = 2 * static_cast<uint8_t>(bytes[2]);
  int records = 0;
  while (at < bytes.size()) {
    ++records;
    // The count has already gone up, so the end record, or a head cut short by the end of the
    // data, counts as one record and ends the walk.
    if (static_cast<uint8_t>(bytes[at]) == 0xFF || at + 8 > bytes.size()) break;
    // A vertex takes two words and an integer one: 2 vertices and 3 integers give 4 * 2 + 2 * 3 =
    // 14 bytes after the 8-byte head. A negative sum is taken as 0, so the position moves on by at
    // least 8 and the loop ends.
    const int length = 4 * word(at + 2) + 2 * word(at + 4);
    at += 8 + static_cast<size_t>(length < 0 ? 0 : length);
  }
  return records;
}

TEST(Input, RealMetafilesImportWhole) {
  const std::filesystem::path samples = IMG_SAMPLES_DIR;
  if (!std::filesystem::exists(samples / "FRUIT.GEM")) GTEST_SKIP() << "no sample metafiles in " << samples;
  for (const char *name : {"DANCER.GEM", "DEMO.GEM", "DOCTOR.GEM", "EVENTS.GEM", "FFT.GEM", "FRUIT.GEM", "PHONE.GEM",
                           "TRACTOR.GEM"}) {
    const std::string bytes = readFile((samples / name).string());
    ImportOptions options;
    options.fileName = (samples / name).string();
    const ImportRun run = runImport(bytes, options);
    EXPECT_EQ(run.result, 0) << name;
    EXPECT_THAT(run.errors(), IsEmpty()) << name;
    // Every record reached its handler: one after-record check each.
    EXPECT_EQ(static_cast<int>(run.records().size()), countRecords(bytes)) << name;
  }
  ImportOptions options;
  options.fileName = (samples / "SIZES.GEM").string();
  const ImportRun sizes = runImport("", options);
  // A header longer than its data gives the same -23 in the first test; here the code must also be
  // reported exactly once as an error.
  EXPECT_EQ(sizes.result, -23);
  EXPECT_THAT(sizes.errors(), ElementsAre(-23));
}

}  // namespace
}  // namespace img::test
