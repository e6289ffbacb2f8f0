// Start-up and shut-down of a run, the header, the picture's extent and scale.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "gem/import_harness.h"
#include "support/gem_builder.h"

namespace img::test {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Not;

// Checks the driver calls around the records: opening, the picture's set-up from the header, and
// closing. The tests look at run.lines, the complete call list, because body() leaves out the
// fixed set-up calls, and has() searches it for one exact line. How far a run got decides what
// must be undone: a picture that was begun is ended, and a driver that was loaded is closed, even
// after a failure. The extent cases change a few header fields at a time and look for the lines
// derived from them.
bool has(const ImportRun &run, const std::string &line) {
  return std::find(run.lines.begin(), run.lines.end(), line) != run.lines.end();
}

// The full list is compared in order, so a call that is added, dropped or moved fails here. The
// other tests of this group check single lines and would not notice.
TEST(StartUp, EmptyPictureRunsTheWholeSequence) {
  const ImportRun run = runImport(GemFile().end().bytes());
  EXPECT_EQ(run.result, 0);
  // The folder is known only at run time, so the quoted output name is put together here.
  std::string out = "\"";
  out += harnessFolder();
  out += "/out.trace\"";
  EXPECT_THAT(run.lines,
              ElementsAre("hostTexts \"\" \"\" \"\"", "openWorkstation \"trace\" " + out + " 0 0 1", "inquireError 1",
                          "activateWorkstation \"trace\"", "inquireError 1", "vdcType 0", "integerPrecision 16",
                          "indexPrecision 16", "colorIndexPrecision 16", "colorPrecision 8", "textPrecision 1",
                          testing::StartsWith("fontList 17 \"Swiss:Helvetica\" "), "inquireError 1",
                          "beginPicture \"\"", "inquireError 1", "backgroundColor rgb(255,255,255)",
                          "vdcExtent (0,0) (1000,1000)", "scalingMode 2 1", "deviceViewport (0,0) (1000,1000)",
                          "beginPictureBody", "inquireError 1", "transparency 0", "extraAttribute1 0",
                          "extraAttribute2 0", testing::StartsWith("colorTable 0 16 rgb(255,255,255) rgb(0,0,0) "),
                          "characterOrientation (0,1000) (1000,0)", "edgeVisibility 1", "inquireError 1",
                          "endPicture", "deactivateWorkstation", "inquireError 1", "closeWorkstation",
                          "closeDriver"));
  // The range, then one progress report after the end record.
  EXPECT_THAT(run.status, ElementsAre(StatusCall{0, -1, 0, 100, 0}, StatusCall{0, 0, 100, 0, 0}));
}

// A missing end record is reported as 14 but does not fail the run: the result is 0 and the
// picture is closed normally.
TEST(StartUp, DataWithoutRecordsReportsTheEndAndSucceeds) {
  const ImportRun run = runImport(GemFile().bytes());
  EXPECT_EQ(run.result, 0);
  EXPECT_THAT(run.errors(), ElementsAre(14));
  EXPECT_TRUE(has(run, "endPicture"));
  EXPECT_TRUE(has(run, "closeDriver"));
}

// A header that is too short reports 14 for the read and then -23 for the header. The one without
// the marker has bytes enough, 44 of them, and so reports -23 alone.
TEST(StartUp, UnreadableOrForeignHeadersEndWithMinus23) {
  struct Case {
    const char *name;
    std::string bytes;
    std::vector<int32_t> errors;
  } cases[] = {
      {"three bytes", std::string("\xFF\xFF\x0F", 3), {14, -23}},
      {"no marker", "GEM?" + std::string(40, '\0'), {-23}},
      {"cut structure", GemFile().bytes().substr(0, 20), {14, -23}},
  };
  for (const Case &c : cases) {
    const ImportRun run = runImport(c.bytes);
    EXPECT_EQ(run.result, -23) << c.name;
    EXPECT_EQ(run.errors(), c.errors) << c.name;
    // The picture was begun, so it is ended; no picture body was begun.
    EXPECT_FALSE(has(run, "beginPictureBody")) << c.name;
    EXPECT_TRUE(has(run, "endPicture")) << c.name;
    EXPECT_TRUE(has(run, "closeDriver")) << c.name;
  }
}

// The length is counted in 16-bit words from the start of the file: 20 words place the first
// record at byte 40, ten past the usual 30. The ten filler bytes would not pass as records, so the
// polyline appears only if they are skipped.
TEST(StartUp, HeaderLengthPlacesTheFirstRecord) {
  GemHeader h0;
  h0.headerWords = 0;  // back to byte 0, whose marker reads as an end record
  const ImportRun empty = runImport(GemFile(h0).record(6, {{1, 2}, {3, 4}}).end().bytes());
  EXPECT_EQ(empty.result, 0);
  EXPECT_THAT(empty.body(), IsEmpty());

  GemHeader h20;
  h20.headerWords = 20;  // ten more header bytes before the first record
  const ImportRun longer = runImport(GemFile(h20).raw(std::string(10, '\x07')).record(6, {{1, 2}, {3, 4}}).end().bytes());
  EXPECT_EQ(longer.result, 0);
  EXPECT_THAT(longer.body(), ElementsAre("polyline 2 (1,2) (3,4)"));
}

// The page size is in tenths of a millimetre, so units per inch are window units * 254 / page. For
// the scaled case that is 100 * 254 / 254 = 100 across and 100 * 254 / 127 = 200 down; the smaller
// gives 25.4 / 100 = 0.254 mm per unit. Without a usable scale, "scalingMode 2 1" is expected.
TEST(StartUp, ExtentAndScaleFollowTheHeader) {
  struct Case {
    const char *name;
    GemHeader header;
    const char *extent;
    const char *scaling;
    const char *orientation;
  };
  GemHeader up;
  GemHeader scaled;
  scaled.window[2] = scaled.window[3] = 100;
  scaled.box[2] = scaled.box[3] = 100;
  scaled.page[0] = 254;
  scaled.page[1] = 127;  // the smaller of 100 and 200 units per inch
  // Only the window tells the direction of y. The extent's corners and the sign of the character
  // up vector must both follow it, in whichever order the box is stored.
  GemHeader down;  // y grows downward
  down.window[1] = 1000;
  down.window[3] = 0;
  GemHeader swappedBox = down;  // a box stored in the window's order
  swappedBox.box[1] = 1000;
  swappedBox.box[3] = 0;
  GemHeader zeroBox = down;  // no box at all
  zeroBox.window[2] = 500;
  zeroBox.window[1] = 400;
  for (int16_t &v : zeroBox.box) v = 0;
  GemHeader hugeScale;  // units per inch beyond 16 bits: no usable scale
  // One tenth of a millimetre for 1000 units gives 254000 units per inch.
  hugeScale.page[0] = hugeScale.page[1] = 1;
  GemHeader wide;  // the box reaches beyond the window
  // The extent covers window and box together: the left edge comes from the box at -50, the right
  // one from the window at 1000, and the top from the box at 1200.
  wide.box[0] = -50;
  wide.box[3] = 1200;
  const Case cases[] = {
      {"y up", up, "vdcExtent (0,0) (1000,1000)", "scalingMode 2 1", "characterOrientation (0,1000) (1000,0)"},
      {"scaled", scaled, "vdcExtent (0,0) (100,100)", "scalingMode 1 0.254", "characterOrientation (0,1000) (1000,0)"},
      {"y down", down, "vdcExtent (0,1000) (1000,0)", "scalingMode 2 1", "characterOrientation (0,-1000) (1000,0)"},
      {"swapped box", swappedBox, "vdcExtent (0,1000) (1000,0)", "scalingMode 2 1", "characterOrientation (0,-1000) (1000,0)"},
      {"zero box", zeroBox, "vdcExtent (0,400) (500,0)", "scalingMode 2 1", "characterOrientation (0,-1000) (1000,0)"},
      {"huge scale", hugeScale, "vdcExtent (0,0) (1000,1000)", "scalingMode 2 1", "characterOrientation (0,1000) (1000,0)"},
      {"wide box", wide, "vdcExtent (-50,0) (1000,1200)", "scalingMode 2 1", "characterOrientation (0,1000) (1000,0)"},
  };
  for (const Case &c : cases) {
    const ImportRun run = runImport(GemFile(c.header).end().bytes());
    EXPECT_EQ(run.result, 0) << c.name;
    EXPECT_TRUE(has(run, c.extent)) << c.name;
    EXPECT_TRUE(has(run, c.scaling)) << c.name;
    EXPECT_TRUE(has(run, c.orientation)) << c.name;
    // The viewport has the extent's corners. "vdcExtent" is 9 characters long, so the offset keeps
    // the blank and the coordinates.
    const std::string viewport = std::string("deviceViewport") + (c.extent + 9);
    EXPECT_TRUE(has(run, viewport)) << c.name;
  }
}

// The refusal comes before the picture is begun, so neither beginPicture nor endPicture may
// appear, yet the loaded driver must still be closed.
TEST(StartUp, DeviceRefusedEndsWithItsCodeAndClosesTheDriver) {
  if (onTraceDevice()) GTEST_SKIP() << "needs the recording driver's answers";
  ImportOptions options;
  options.steerDriver = [] {
    // The function is looked up by name, so the cast has to match its real signature; the compiler
    // cannot check it.
    reinterpret_cast<void (*)(int32_t, int32_t)>(recordingDriverFunction("rd_set_statuses"))(21, 0);
  };
  const ImportRun run = runImport(GemFile().end().bytes(), options);
  EXPECT_EQ(run.result, 12);
  EXPECT_THAT(run.errors(), ElementsAre(12));
  EXPECT_THAT(run.lines, Not(Contains("beginPicture \"\"")));
  EXPECT_THAT(run.lines, Not(Contains("endPicture")));
  EXPECT_EQ(run.lines.back(), "closeDriver");
}

// The input is opened before the driver is loaded, so there is nothing to close and the call list
// stays empty.
TEST(StartUp, MissingInputIsReportedAsSeven) {
  ImportOptions options;
  options.fileName = harnessFolder() + "/no-such-file.gem";
  const ImportRun run = runImport("", options);
  EXPECT_EQ(run.result, 7);
  EXPECT_THAT(run.errors(), ElementsAre(7));
  EXPECT_THAT(run.lines, IsEmpty());  // the driver was never loaded
}

}  // namespace
}  // namespace img::test
