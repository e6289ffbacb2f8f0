// The record loop: dispatch on the opcode's low byte, escapes, GDP numbers, skips, the
// resynchronisation after every record, and the ends of the data.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "gem/import_harness.h"
#include "support/gem_builder.h"
#include "support/temp_dir.h"

namespace img::test {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

// Feeds small hand-built metafiles to runImport and compares its result, the driver calls left in
// body() and the codes in errors(). The probe polyline is appended behind a record under test: if
// exactly this line comes out, the reader stood on the next record's head, and if it is absent the
// run stopped before it. Cases about data that runs out end their bytes at the cut instead. Result
// and errors are checked separately because they can disagree: a failure may go unreported, and a
// result of 0 may come with a reported 14.
const char *const kProbe = "polyline 2 (1,2) (3,4)";

// A file: the records under test, then a polyline that must be drawn, then the end.
std::string withProbe(GemFile file) { return file.record(6, {{1, 2}, {3, 4}}).end().bytes(); }

// Each case must leave no trace: no driver call, no error, result 0. The probe then shows that the
// loop moved on by exactly the record's length, whatever its handler read.
TEST(Records, OpcodesThatDrawNothingLeaveTheNextRecordIntact) {
  struct Case {
    const char *name;
    GemFile file;
  };
  std::vector<Case> cases;
  // Every case is built in a fresh GemFile, so no bytes of an earlier case come before its record.
  auto add = [&](const char *name, auto build) {
    GemFile f;
    build(f);
    cases.push_back({name, f});
  };
  add("3", [](GemFile &f) { f.record(3); });
  add("4", [](GemFile &f) { f.record(4); });
  add("14", [](GemFile &f) { f.record(14, {{1, 1}, {2, 2}}); });
  add("32", [](GemFile &f) { f.record(32, {}, {1}); });
  add("escape 21", [](GemFile &f) { f.record(5, {}, {1, 2, 3, 4}, 21); });
  add("escape 23", [](GemFile &f) { f.record(5, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 23); });
  add("escape 25", [](GemFile &f) { f.record(5, {}, {1, 2, 3}, 25); });
  add("escape 99/10", [](GemFile &f) { f.record(5, {}, {10, 7}, 99); });
  add("escape 99 with 3 integers", [](GemFile &f) { f.record(5, {}, {11, 0, 0}, 99); });
  add("escape 99 with 5 integers", [](GemFile &f) { f.record(5, {}, {11, 0, 0, -24, 0}, 99); });
  add("other escape", [](GemFile &f) { f.record(5, {}, {1, 2}, 60); });
  add("112", [](GemFile &f) { f.record(112, {}, {1, 2, 3, 4, 5}); });
  add("113", [](GemFile &f) { f.record(113, {}, {1}); });
  add("129", [](GemFile &f) { f.record(129, {}, {1, 2, 3}); });
  add("133", [](GemFile &f) { f.record(133, {}, {1}); });
  // Read as a record head, the four extra words say opcode 6, no vertices, 2 integers,
  // sub-function 0. A loop that went on from where the handler stopped would take them for a
  // polyline; the declared counts must carry it past them.
  add("more parameters than read", [](GemFile &f) { f.record(14, {{1, 1}, {2, 2}}, {6, 0, 2, 0}); });
  for (const Case &c : cases) {
    const ImportRun run = runImport(withProbe(c.file));
    EXPECT_EQ(run.result, 0) << c.name;
    EXPECT_THAT(run.body(), ElementsAre(kProbe)) << c.name;
    EXPECT_THAT(run.errors(), IsEmpty()) << c.name;
  }
}

// The step after a record can also go backwards. The handler takes the word 6, the probe's opcode,
// as its colour, so lineColor 6 is expected, and the loop must then return two bytes to read the
// probe whole.
TEST(Records, ARecordWithFewerParametersThanItsHandlerReadsKeepsTheNext) {
  // A line colour without its integer: the handler's two bytes belong to the polyline's head.
  const ImportRun run = runImport(withProbe(GemFile().recordWithCounts(17, 0, 0, 0, {})));
  EXPECT_EQ(run.result, 0);
  EXPECT_THAT(run.body(), ElementsAre("lineColor 6", "edgeColor 6", kProbe));
}

// The low byte of 0x0106 is 6, so the record draws like a plain opcode 6 and the high byte has no
// effect.
TEST(Records, OnlyTheOpcodesLowByteSelects) {
  const ImportRun run = runImport(GemFile().record(0x0106, {{5, 6}, {7, 8}}).end().bytes());
  EXPECT_THAT(run.body(), ElementsAre("polyline 2 (5,6) (7,8)"));
}

// An unknown opcode is not stepped over by means of its counts: the run stops at it, reports -24
// once and never draws the probe, yet still closes the driver as its last call.
TEST(Records, UnhandledOpcodesEndTheRunWithMinus24) {
  for (int opcode : {0, 1, 2, 10, 26, 31, 33, 38, 40, 103, 105, 109, 111, 115, 128, 130, 132, 134, 254}) {
    const ImportRun run = runImport(withProbe(GemFile().record(static_cast<uint16_t>(opcode))));
    EXPECT_EQ(run.result, -24) << opcode;
    EXPECT_THAT(run.errors(), ElementsAre(-24)) << opcode;
    EXPECT_THAT(run.body(), IsEmpty()) << opcode;
    EXPECT_EQ(run.lines.back(), "closeDriver") << opcode;
  }
}

// The GDP number is the sub-function in the record's head, the last argument of record(). The
// values 0 and 11 lie just outside the range on either side, and -1 covers negative numbers.
TEST(Records, GdpNumbersOutsideOneToTenEndWithMinus23) {
  for (int16_t number : {0, 11, -1}) {
    const ImportRun run = runImport(withProbe(GemFile().record(11, {{0, 0}, {1, 1}}, {}, number)));
    EXPECT_EQ(run.result, -23) << number;
    EXPECT_THAT(run.errors(), ElementsAre(-23)) << number;
    EXPECT_THAT(run.body(), IsEmpty()) << number;
  }
}

// The first integer, 5, is sent as 1, while 7 and 9 cause no call of their own.
TEST(Records, PerimeterVisibilityPassesOverItsFurtherIntegers) {
  const ImportRun run = runImport(withProbe(GemFile().record(104, {}, {5, 7, 9})));
  EXPECT_THAT(run.body(), ElementsAre("edgeVisibility 1", kProbe));
}

// These failures give result 1 without a reported code, unlike opcode 112 below, which reports 14.
// The first two cases carry the probe so that data does follow the record; its absence from the
// body shows that the run ended there.
TEST(Records, SkipsThatCannotBeMadeEndWithOne) {
  struct Case {
    const char *name;
    std::string bytes;
  } cases[] = {
      // An escape 23 with a count below -4 and an escape 25 with a negative one would move back.
      {"escape 23 back", withProbe(GemFile().recordWithCounts(5, 0, -5, 23, {}))},
      {"escape 25 back", withProbe(GemFile().recordWithCounts(5, 0, -1, 25, {}))},
      {"escape 21 past the end", GemFile().recordWithCounts(5, 0, 4, 21, {1}).bytes()},
      {"129 past the end", GemFile().recordWithCounts(129, 0, 3, 0, {1}).bytes()},
      // The end record cut after its first byte.
      {"cut end record", GemFile().bytes() + "\xFF"},
  };
  for (const Case &c : cases) {
    const ImportRun run = runImport(c.bytes);
    EXPECT_EQ(run.result, 1) << c.name;
    EXPECT_THAT(run.errors(), IsEmpty()) << c.name;
    EXPECT_THAT(run.body(), IsEmpty()) << c.name;
    EXPECT_EQ(run.lines.back(), "closeDriver") << c.name;
  }
}

// The record declares 40 integers and holds 2, so the move would pass the end of the data.
TEST(Records, Opcode112MovingPastTheEndReports14) {
  const ImportRun run = runImport(GemFile().recordWithCounts(112, 0, 40, 0, {1, 2}).bytes());
  EXPECT_EQ(run.result, 14);
  EXPECT_THAT(run.errors(), ElementsAre(14));
}

// Result 0 together with a reported 14 is the outcome of a file that merely lacks its end record.
// The bar declares two vertices, 8 bytes, but has only 4, so its own 14 comes before the one for
// the end of the data.
TEST(Records, DataEndingInsideARecordEndsLikeDataWithoutAnEndRecord) {
  struct Case {
    const char *name;
    std::string bytes;
    std::vector<int32_t> errors;
  } cases[] = {
      // An area element cut short reports 14; then the data has ended.
      {"cut bar", GemFile().recordWithCounts(11, 2, 0, 1, {10, 20}).bytes(), {14, 14}},
      // A head cut short after the opcode byte.
      {"cut head", GemFile().bytes() + "\x06", {14}},
      {"cut head after two bytes", GemFile().bytes() + "\x06\x00\x02", {14}},
  };
  for (const Case &c : cases) {
    const ImportRun run = runImport(c.bytes);
    EXPECT_EQ(run.result, 0) << c.name;
    EXPECT_EQ(run.errors(), c.errors) << c.name;
    EXPECT_THAT(run.body(), IsEmpty()) << c.name;
  }
}

// The first polyline ends at byte 42 and the colour record's head at byte 50. Its 20 integers
// would put the next record at byte 90 of a 64-byte file, so the loop must stop there instead of
// going on from byte 52, where the handler left off.
TEST(Records, ARecordCutByTheEndOfTheDataIsTheLastOneRead) {
  // A line colour that declares 20 integers of which 7 words are there. Read as records, the
  // six words after its colour would be a polyline of one vertex (1, 2).
  const std::string cut = GemFile().record(6, {{7, 8}}).recordWithCounts(17, 0, 20, 0, {2, 6, 1, 0, 0, 1, 2}).bytes();
  // The same bytes without what follows the part of the record its handler read.
  const std::string without = cut.substr(0, cut.size() - 12);
  // The expectations are the same for each source, so the way the bytes are supplied must not
  // change where the run ends.
  for (InputSource source : kEverySource) {
    ImportOptions options;
    options.source = source;
    const ImportRun run = runImport(cut, options);
    EXPECT_EQ(run.result, 0) << sourceName(source);
    EXPECT_THAT(run.body(), ElementsAre("polyline 1 (7,8)", "lineColor 2", "edgeColor 2")) << sourceName(source);
    EXPECT_THAT(run.errors(), ElementsAre(14)) << sourceName(source);  // the data has ended
    const ImportRun shorter = runImport(without, options);
    // This compares the complete call lists, start-up and shut-down included, so the six surplus
    // words must leave no trace anywhere.
    EXPECT_EQ(run.lines, shorter.lines) << sourceName(source);
    EXPECT_EQ(run.errors(), shorter.errors()) << sourceName(source);
    // The last progress report is that of the end of the data.
    std::vector<StatusCall> progress;
    for (const auto &call : run.status)
      if (call.kind == 0 && call.code == 0) progress.push_back(call);
    // An ASSERT is needed because back() on an empty vector is undefined.
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back().a, 100) << sourceName(source);
  }
}

// In contrast to the cut line colour above, here the handler itself runs out of data, and its
// failure becomes the run's result. Only the skip stays unreported; the move and the vertex list
// report 14 once.
TEST(Records, AFailureOfACutRecordsOwnHandlerEndsTheRunWithItsResult) {
  struct Case {
    const char *name;
    std::string bytes;
    int result;
    std::vector<int32_t> errors;
  } cases[] = {
      {"skip", GemFile().recordWithCounts(5, 0, 6, 25, {1, 2}).bytes(), 1, {}},
      {"move", GemFile().recordWithCounts(112, 0, 6, 0, {1, 2}).bytes(), 14, {14}},
      {"vertex list", GemFile().recordWithCounts(9, 4, 0, 0, {1, 2, 3}).bytes(), 14, {14}},
  };
  for (const Case &c : cases)
    for (InputSource source : kEverySource) {
      ImportOptions options;
      options.source = source;
      const ImportRun run = runImport(c.bytes, options);
      EXPECT_EQ(run.result, c.result) << c.name << ", " << sourceName(source);
      EXPECT_EQ(run.errors(), c.errors) << c.name << ", " << sourceName(source);
    }
}

// Three vertices need 12 bytes and 8 are there. Nothing is drawn from the two complete vertices.
TEST(Records, ACutVertexListEndsTheRunWith14) {
  const ImportRun run = runImport(GemFile().recordWithCounts(6, 3, 0, 0, {1, 2, 3, 4}).bytes());
  EXPECT_EQ(run.result, 14);
  EXPECT_THAT(run.errors(), ElementsAre(14));
  EXPECT_THAT(run.body(), IsEmpty());
}

// The probe follows each record, so the failure comes from the count of -1 and not from the end of
// the data.
TEST(Records, NegativeCountsEndTheRunWith1281Unreported) {
  for (uint16_t opcode : {6, 7, 9}) {
    const ImportRun run = runImport(withProbe(GemFile().recordWithCounts(opcode, -1, 0, 0, {})));
    EXPECT_EQ(run.result, 1281) << opcode;
    EXPECT_THAT(run.errors(), IsEmpty()) << opcode;
    EXPECT_THAT(run.body(), IsEmpty()) << opcode;
  }
}

// Offsets grow by 8 head bytes, 4 per vertex and 2 per integer: 30 + 8 + 4 = 42, 42 + 8 + 8 = 58,
// 58 + 8 + 2 = 68. Opcode 10 is listed although it ends the run, and the end record behind it is
// never reached.
TEST(Records, TheRecordDumpNamesEveryRecordTheLoopReads) {
  const std::string bytes = GemFile()
                                .record(6, {{1, 2}})
                                .record(11, {{0, 0}, {1, 1}}, {}, 5)
                                .record(5, {}, {80}, 99)
                                .record(10)
                                .end()
                                .bytes();
  ASSERT_EQ(setenv("IMG_GEM_RECORD_DUMP", "1", 1), 0);
  const std::string dump = harnessFolder() + "/dump.txt";
  // Flushing before the descriptor is switched keeps earlier buffered output out of the dump file;
  // the flush after the run puts the dump's last lines into it.
  std::fflush(stderr);
  const int saved = dup(STDERR_FILENO);
  const int file = open(dump.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(file, STDERR_FILENO);
  const ImportRun run = runImport(bytes);
  std::fflush(stderr);
  // Standard error is restored before any further expectation, so failure messages do not land in
  // the dump file.
  dup2(saved, STDERR_FILENO);
  close(saved);
  close(file);
  unsetenv("IMG_GEM_RECORD_DUMP");
  EXPECT_EQ(run.result, -24);
  std::vector<std::string> lines;
  std::istringstream text(readFile(dump));
  // Other output on standard error is allowed; only lines with the dump's prefix are compared.
  for (std::string line; std::getline(text, line);)
    if (line.starts_with("gem record")) lines.push_back(line);
  EXPECT_THAT(lines, ElementsAre("gem record at 30: polyline (opcode 6), vertices 1, integers 0, sub-function 0",
                                 "gem record at 42: generalized drawing primitive (opcode 11), vertices 2, integers 0, "
                                 "sub-function 5 (ellipse)",
                                 "gem record at 58: escape (opcode 5), vertices 0, integers 1, sub-function 99 "
                                 "(object group)",
                                 "gem record at 68: unknown record (opcode 10), vertices 0, integers 0, sub-function 0"));
}

// Progress is the position after the record as a whole percentage, rounded down: 38 of 48 bytes
// gives 79, 46 gives 95, and the end record gives 100.
TEST(Records, EveryRecordReportsProgressOnce) {
  const ImportRun run = runImport(GemFile().record(3).record(4).end().bytes());
  std::vector<StatusCall> progress;
  for (const auto &call : run.status)
    if (call.kind == 0 && call.code == 0) progress.push_back(call);
  // Header 30 bytes, two 8-byte records, 2 end bytes: 48 bytes.
  EXPECT_THAT(progress, ElementsAreArray({StatusCall{0, 0, 38 * 100 / 48, 0, 0}, StatusCall{0, 0, 46 * 100 / 48, 0, 0},
                                          StatusCall{0, 0, 100, 0, 0}}));
}

}  // namespace
}  // namespace img::test
