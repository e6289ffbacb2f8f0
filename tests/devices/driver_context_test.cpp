// The driver library's entries, its contexts, its open failures and the picture state its
// operations keep.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <string>

#include "devices/driver_context.h"
#include "devices/operation_table.h"
#include "support/temp_dir.h"
#include "tests/devices/driver_library.h"

namespace {

using img::driver::call;
using img::test::DriverLibrary;
using img::test::pt;
using img::test::value;

TEST(DriverLibrary, HandsOutItsThreeEntries) {
  DriverLibrary library;
  // Stops the test here on a wrong count, before entries are indexed.
  ASSERT_EQ(library.record.entryCount, 3);
  EXPECT_STREQ(library.record.entries[0].name, "C_OpenCGI");
  EXPECT_STREQ(library.record.entries[1].name, "C_GetGDSFAddr");
  EXPECT_STREQ(library.record.entries[2].name, "UnLoadGDSF");
  const DriverHandle one = library.open(), two = library.open();
  EXPECT_NE(one.context, two.context);  // one context per C_OpenCGI
  // The operation table is shared by the contexts, so whatever differs between two drivers has to
  // live in the context.
  EXPECT_EQ(one.table, two.table);
  EXPECT_EQ(library.unload(), 0);  // the library may be unloaded
}

TEST(DriverLibrary, RefusesUnknownDevicesAndOutputsThatCannotBeCreated) {
  img::test::TempDir dir;
  const std::string out = dir.file("out.trace");
  DriverLibrary library;
  const DriverHandle driver = library.open();
  // Made before any open, so the call is held. It has to survive the three refused opens below and
  // then come out as the first line of the trace.
  call<DRV_HOST_TEXTS>(&driver, "held", "", "");
  EXPECT_EQ(call<DRV_OPEN_WORKSTATION>(&driver, "plotter", out.c_str(), 0, uint64_t{0}, nullptr),
            DRV_STATUS_UNKNOWN_DEVICE);
  EXPECT_EQ(call<DRV_OPEN_WORKSTATION>(&driver, nullptr, out.c_str(), 0, uint64_t{0}, nullptr),
            DRV_STATUS_UNKNOWN_DEVICE);
  // The folders on this path do not exist, so the file cannot be created even though the device is
  // known.
  const std::string missing = dir.file("no/such/dir/out.trace");
  EXPECT_EQ(call<DRV_OPEN_WORKSTATION>(&driver, "trace", missing.c_str(), 0, uint64_t{0}, nullptr),
            DRV_STATUS_OUTPUT_NOT_CREATED);
  EXPECT_EQ(maperror(DRV_STATUS_UNKNOWN_DEVICE, 0), IMG_RESULT_DEVICE);
  EXPECT_EQ(maperror(DRV_STATUS_OUTPUT_NOT_CREATED, 0), IMG_RESULT_DRIVER_303);

  // The device name's case does not matter; the held calls survived the failed opens.
  EXPECT_EQ(call<DRV_OPEN_WORKSTATION>(&driver, "Trace", out.c_str(), 0, uint64_t{0}, nullptr), 0);
  // A second open on the same context is refused and leaves no line in the trace, as the expected
  // text below shows.
  EXPECT_EQ(call<DRV_OPEN_WORKSTATION>(&driver, "trace", out.c_str(), 0, uint64_t{0}, nullptr),
            DRV_STATUS_ALREADY_OPEN);
  call<DRV_CLOSE_DRIVER>(&driver);
  // The device name is written as the caller spelled it, "Trace", although it is matched without
  // regard to case.
  EXPECT_EQ(img::test::readFile(out), "hostTexts \"held\" \"\" \"\"\nopenWorkstation \"Trace\" \"" +
                                          out + "\" 0 0 0\ncloseDriver\n");
}

// Both spellings select standard output, and the trace line still shows the name as given. The
// captured text is read after closeDriver, whose own line is part of it.
TEST(DriverLibrary, WritesToStandardOutputForADashOrAnEmptyName) {
  for (const char *name : {"-", ""}) {
    DriverLibrary library;
    const DriverHandle driver = library.open();
    testing::internal::CaptureStdout();
    call<DRV_OPEN_WORKSTATION>(&driver, "trace", name, 0, uint64_t{0}, nullptr);
    call<DRV_END_PICTURE>(&driver);
    call<DRV_CLOSE_DRIVER>(&driver);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "openWorkstation \"trace\" \"" + std::string(name) + "\" 0 0 0\nendPicture\n"
              "closeDriver\n");
  }
}

TEST(DriverLibrary, AFailingOutputBecomesAPendingErrorAndTheCloseStatus) {
  // /dev/full can be opened for writing, but writes to it fail for lack of space. That gives an
  // open that succeeds and an output that fails later.
  if (!std::filesystem::is_character_file("/dev/full")) GTEST_SKIP() << "no /dev/full";
  DriverLibrary library;
  const DriverHandle driver = library.open();
  ASSERT_EQ(call<DRV_OPEN_WORKSTATION>(&driver, "trace", "/dev/full", 0, uint64_t{0}, nullptr), 0);
  static DrvPoint many[4096] = {};
  uint32_t flag = 0;
  drvError error{};
  // Each point is written as " (0,0)", six characters, so one call gives about 24 KB and 64 calls
  // about 1.5 MB. The loop ends as soon as a query reports the failure, which shows only once
  // buffered text is really written.
  for (int i = 0; i < 64 && flag == 0; ++i) {  // enough to overflow the stream's buffer
    call<DRV_POLYLINE>(&driver, 4096, many);
    call<DRV_INQUIRE_ERROR>(&driver, 1, &flag, &error);
  }
  EXPECT_EQ(flag, 1u);
  EXPECT_EQ(error.errorNumber, DRV_STATUS_OUTPUT_FAILED);
  call<DRV_RESET_ERROR>(&driver);
  flag = 0;
  call<DRV_INQUIRE_ERROR>(&driver, 1, &flag, &error);
  EXPECT_EQ(flag, 0u);  // reported once, and reset
  // The status is the low 16 bits of the result, read as signed. Resetting the pending error did
  // not clear the failure of the output: closing still returns it.
  EXPECT_EQ(static_cast<int16_t>(call<DRV_CLOSE_WORKSTATION>(&driver)), DRV_STATUS_OUTPUT_FAILED);
  EXPECT_EQ(maperror(DRV_STATUS_OUTPUT_FAILED, 2), IMG_RESULT_DRIVER_304_305);
}

// No close is called here. Unloading must finish the context that is still open, so that its
// buffered lines reach the file; no closeDriver line is added for it.
TEST(DriverLibrary, ReleasingTheLibraryRecordFinishesItsContexts) {
  img::test::TempDir dir;
  const std::string out = dir.file("out.trace");
  DriverLibrary library;
  const DriverHandle driver = library.open();
  call<DRV_OPEN_WORKSTATION>(&driver, "trace", out.c_str(), 0, uint64_t{0}, nullptr);
  call<DRV_END_PICTURE>(&driver);
  EXPECT_EQ(library.unload(), 0);
  EXPECT_EQ(img::test::readFile(out),
            "openWorkstation \"trace\" \"" + out + "\" 0 0 0\nendPicture\n");
}

// The framework, reached directly: what the operations leave in the picture state.
TEST(PictureState, FollowsTheOperations) {
  img::devices::DriverContext context;
  // A handle put together by hand: no library record, the context's own block and the common
  // operation table. The calls then run the operations without loading the shared library.
  const DriverHandle driver{nullptr, context.block(), img::devices::operationTable()};
  // A reference, so each check below sees what the calls before it have just changed.
  const img::devices::PictureState &state = context.state();
  EXPECT_EQ(state.color(8).red, 170);  // the default colours before any table

  const drvrgb colors[3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  // Starting at 254, the colours go to 254, 255 and 256, and the last is dropped. Starting at -1,
  // the first is dropped and the second, {4, 5, 6}, goes to 0. Entry 1 is not touched by either
  // call and keeps its default.
  call<DRV_COLOR_TABLE>(&driver, 254, 3, colors);  // the third lands outside the table
  call<DRV_COLOR_TABLE>(&driver, -1, 2, colors);   // the first does
  EXPECT_EQ(state.color(254).blue, 3);
  EXPECT_EQ(state.color(255).red, 4);
  EXPECT_EQ(state.color(0).green, 5);
  EXPECT_EQ(state.color(1).red, 0);

  const char *const fonts[2] = {"Swiss:Helvetica", "Roman:Tms Rmn"};
  call<DRV_FONT_LIST>(&driver, 2, fonts);
  // Font numbers start at 1, so 2 is the second name of the list; a number past the end gives an
  // empty name.
  EXPECT_EQ(state.fontName(2), "Roman:Tms Rmn");
  EXPECT_EQ(state.fontName(3), "");

  const DrvPoint rect[2] = {pt(0, 500), pt(800, 0)};
  call<DRV_VDC_EXTENT>(&driver, rect);
  call<DRV_SCALING_MODE>(&driver, 1, 0.254);
  EXPECT_EQ(state.extent[0].y, 500);
  EXPECT_EQ(state.scalingMode, 1);
  EXPECT_DOUBLE_EQ(state.scalingFactor, 0.254);

  DrvColorRecord record{};
  record.value = 5;
  // The argument is taken as a signed 16-bit number: 65534 - 65536 = -2.
  call<DRV_LINE_TYPE>(&driver, 65534);
  call<DRV_LINE_COLOR>(&driver, &record);
  call<DRV_EDGE_VISIBILITY>(&driver, 1);
  call<DRV_CHARACTER_HEIGHT>(&driver, 0x10064);  // only the low 16 bits: 100
  call<DRV_LINE_COLOR>(&driver, static_cast<const DrvColorRecord *>(nullptr));  // ignored
  EXPECT_EQ(state.line.type, -2);
  EXPECT_EQ(state.line.color, 5);
  EXPECT_EQ(state.edge.visible, 1);
  EXPECT_EQ(state.text.height, 100);

  const uint8_t rows[8] = {0x80, 1, 2, 3, 4, 5, 6, 0xFF};
  call<DRV_PATTERN_TABLE>(&driver, 17, 8, 8, 0, rows);
  // An 8 by 8 pattern takes the eight bytes of rows. Storing one 100000 wide would read far beyond
  // them, so the size has to be refused before anything is copied.
  call<DRV_PATTERN_TABLE>(&driver, 18, 100000, 8, 0, rows);  // no pattern of that size
  ASSERT_EQ(state.patterns.count(17), 1u);
  EXPECT_EQ(state.patterns.at(17).bits.back(), 0xFF);
  EXPECT_EQ(state.patterns.count(18), 0u);

  // The two doubles travel as their bit patterns in 64-bit integers. The first argument, 2, picks
  // the finish end, so the start end keeps kind 0.
  call<DRV_LINE_END_STYLE>(&driver, 2, 4, std::bit_cast<uint64_t>(2.0),
                           std::bit_cast<uint64_t>(1.0));
  EXPECT_EQ(state.finishEnd.kind, 4);
  EXPECT_DOUBLE_EQ(state.finishEnd.first, 2.0);
  EXPECT_EQ(state.startEnd.kind, 0);
}

}  // namespace
