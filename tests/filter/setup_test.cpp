// Setup: instances from a profile, settings switched by mode, escapes, file information.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "im_gem2/filter.h"
#include "support/environment.h"
#include "support/temp_dir.h"

namespace {

using img::test::ScopedEnv;
using img::test::TempDir;

// The first section is found although it is written in lower case and the filter's name is IM_GEM.
// Its keys are section names, except ~Mode, whose value names the section to use when the caller
// gives none. The marks ~ and * belong to the key, so [*Alt] carries its star too. The order of
// the keys and the gap in the Font numbers are part of what the tests check.
const char *const kProfile =
    "[im_gem]\n"
    "~Mode=Default\n"
    "Plain=IM_GEM.3\n"
    "*Alt=im_gem.3\n"
    "~Hidden=IM_GEM.5\n"
    "Only=IM_GEM.6\n"
    "\n"
    "[Default]\n"
    "Driver=IM_GEM.0\n"
    "ColorTableSource=FILE\n"
    "Color[000]=(255, 0, 0), \"Red\"\n"
    "\n"
    "[Palette]\n"
    "Driver=IM_GEM.1\n"
    "ColorTableSource=PROFILE\n"
    "Color[000]=(255, 0, 0), \"Red\"\n"
    "Color[001]=(0,255,0),\"Green\"\n"
    "Color[002]=(1, 2, 300), \"A very long colour name\"\n"
    "Color[003]=( 7 , 8 , 9 ), \"Spaced\"\n"
    "Font[001]=\"Swiss 721 Bold\", \"Swiss:Helvetica Bold\"\n"
    "Font[002]=\"Swiss 721 Bold\",\"Swiss:Helvetica Bold\"\n"
    "Font[003]=\"\", \"Empty face\"\n"
    "Font[005]=\"Never\", \"Read\"\n"
    "\n"
    "[*Alt]\n"
    "Driver=IM_GEM.3\n"
    "ColorTableSource=file\n"
    "Color[000]=(9, 9, 9), \"Grey\"\n"
    "Font[001]=\"Dutch 801\", \"Roman:Times\"\n"
    "\n"
    "[Only]\n"
    "Driver=IM_GEM.6\n"
    "ColorTableSource=PROFILE\n"
    "\n"
    "[Empty]\n"
    "ColorTableSource=PROFILE\n";

// An instance made by xCreateSetup, locked while the test looks at it, freed at the end.
class Instance {
 public:
  // A failed xCreateSetup leaves a null handle, which the destructor skips, so a test can assert
  // on handle() without a second failure.
  Instance(void *module, const char *profile, const char *setting)
      : handle_(xCreateSetup(module, profile, setting)) {}
  ~Instance() {
    if (handle_ != nullptr) {
      EXPECT_EQ(xDestroySetup(handle_), 0);
    }
  }
  void *handle() const { return handle_; }
  // Needs a handle that is not null, hence the usual ASSERT_NE on handle() first. Calling
  // instance.operator->() by name gives the plain pointer that SetDriverMode takes.
  FilterInstance *operator->() const { return static_cast<FilterInstance *>(GlobalLock(handle_)); }

 private:
  void *handle_;
};

class Setup : public testing::Test {
 protected:
  void SetUp() override { img::test::writeFile(profile_, kProfile); }
  TempDir dir_;
  // Built from dir_, so it must stay declared after it: members are initialised in order of
  // declaration.
  const std::string profile_ = dir_.file("filter.ini");
};

TEST_F(Setup, LoadsTheSettingThatModeNames) {
  // Only the address matters: hInst must hold the module pointer that was passed in.
  int module = 0;
  Instance instance(&module, profile_.c_str(), nullptr);
  ASSERT_NE(instance.handle(), nullptr);
  EXPECT_EQ(hInst, &module);
  EXPECT_STREQ(szIM_Filter, "IM_GEM");
  EXPECT_EQ(instance->setupMarker, IMG_SETUP_MARKER);
  EXPECT_EQ(instance->profileFile, profile_);
  EXPECT_STREQ(instance->profileSection, "Default");
  EXPECT_STREQ(instance->driverMode, "IM_GEM.0");
  EXPECT_STREQ(instance->colorTableSource, "FILE");
  EXPECT_EQ(instance->profileColorCount, 1u);
  EXPECT_EQ(instance->paletteSize, 0u);  // colours listed, but the metafile's are used
  EXPECT_EQ(instance->fontCount, 0);
}

TEST_F(Setup, ParsesColoursAndFontsOfTheNamedSetting) {
  // A setting passed by name wins over ~Mode, which names Default. This one has
  // ColorTableSource=PROFILE, so paletteSize equals the 4 colours read, where a FILE setting
  // leaves it at 0.
  Instance instance(nullptr, profile_.c_str(), "Palette");
  ASSERT_NE(instance.handle(), nullptr);
  EXPECT_STREQ(instance->driverMode, "IM_GEM.1");
  EXPECT_EQ(instance->profileColorCount, 4u);
  EXPECT_EQ(instance->paletteSize, 4u);
  struct Colour {
    uint8_t r, g, b;
    const char *name;
  };
  // A component is kept in one byte, so 300 becomes 300 - 256 = 44. Names are cut to 16
  // characters, which leaves "A very long colo".
  const Colour colours[] = {{255, 0, 0, "Red"},
                            {0, 255, 0, ""},  // no blank before the name: the name is lost
                            {1, 2, 44, "A very long colo"},
                            {7, 8, 9, " "}};  // the blank after 9 shifts the fields by one
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(instance->profilePalette[i][0], colours[i].r) << i;
    EXPECT_EQ(instance->profilePalette[i][1], colours[i].g) << i;
    EXPECT_EQ(instance->profilePalette[i][2], colours[i].b) << i;
    EXPECT_STREQ(instance->profilePaletteNames[i], colours[i].name) << i;
  }
  // Font[004] is missing, so Font[005] is never read.
  ASSERT_EQ(instance->fontCount, 3);
  // An empty face in quotes still counts as an entry, as Font[003] shows.
  const char *const fonts[3][2] = {{"Swiss 721 Bold", "Swiss:Helvetica Bold"},
                                   {"Swiss 721 Bold", ""},  // no blank: no substitute
                                   {"", "Empty face"}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_STREQ(instance->faceNames[i], fonts[i][0]) << i;
    EXPECT_STREQ(instance->substituteNames[i], fonts[i][1]) << i;
  }
}

TEST_F(Setup, FontListEndsAtTheFirstMissingIndex) {
  const std::string fonts = dir_.file("fonts.ini");
  // Fonts are looked up by index, not in file order: Font[004] stands before the empty Font[003]
  // and is still not reached.
  img::test::writeFile(fonts,
                       "[IM_GEM]\n~Mode=F\n[F]\nDriver=IM_GEM.0\nFont[001]=\"A\", \"a\"\n"
                       "Font[002]=\"B\", \"b\"\nFont[004]=\"D\", \"d\"\nFont[003]=\n");
  Instance instance(nullptr, fonts.c_str(), nullptr);
  ASSERT_NE(instance.handle(), nullptr);
  EXPECT_EQ(instance->fontCount, 2);  // Font[003] is empty: the list ends there
  EXPECT_STREQ(instance->faceNames[1], "B");
  EXPECT_STREQ(instance->substituteNames[1], "b");
}

TEST_F(Setup, FailsWhenTheSettingHasNoDriver) {
  // A profile that exists but yields no Driver gives a null handle, whether the section lacks the
  // key, as [Empty] does, or is absent.
  EXPECT_EQ(xCreateSetup(nullptr, profile_.c_str(), "Empty"), nullptr);
  EXPECT_EQ(xCreateSetup(nullptr, profile_.c_str(), "Missing"), nullptr);
  const std::string noMode = dir_.file("nomode.ini");
  // [Default] has a Driver here, but without ~Mode nothing points to it, and its name is not tried
  // as a fallback.
  img::test::writeFile(noMode, "[IM_GEM]\nx=1\n[Default]\nDriver=IM_GEM.0\n");
  EXPECT_EQ(xCreateSetup(nullptr, noMode.c_str(), nullptr), nullptr);
}

TEST_F(Setup, GivesTheDefaultsWithoutAProfile) {
  // With INIDIR set, a profile from that folder could be used instead of the defaults. Having no
  // profile still yields an instance, unlike a profile without a Driver.
  ScopedEnv env("INIDIR", std::nullopt);
  Instance instance(nullptr, dir_.file("missing.ini").c_str(), nullptr);
  ASSERT_NE(instance.handle(), nullptr);
  EXPECT_STREQ(instance->profileFile, "");
  EXPECT_STREQ(instance->profileSection, "");
  EXPECT_STREQ(instance->driverMode, "IM_GEM.0");
  EXPECT_STREQ(instance->colorTableSource, "FILE");
  EXPECT_EQ(instance->paletteSize, 0u);
  EXPECT_EQ(instance->setupMarker, IMG_SETUP_MARKER);
}

// A host that loaded the library itself leaves szDLLName empty: the profile is still named
// after the library, found through INIDIR.
TEST_F(Setup, NamesTheDefaultProfileAfterTheLibrary) {
  // The name is kept for the whole process and the call below fills it in, so this test relies on
  // nothing having set it before.
  ASSERT_STREQ(import_szDLLName, "");
  img::test::writeFile(dir_.file("libim_gem2.ini"), "[IM_GEM]\n~Mode=S\n[S]\nDriver=IM_GEM.9\n");
  ScopedEnv env("INIDIR", dir_.path().string());
  Instance instance(nullptr, nullptr, nullptr);
  ASSERT_NE(instance.handle(), nullptr);
  EXPECT_EQ(std::string(import_szDLLName), std::string(IMG_BUILD_LIB_DIR) + "/libim_gem2.so");
  EXPECT_EQ(instance->profileFile, dir_.file("libim_gem2.ini"));
  EXPECT_STREQ(instance->driverMode, "IM_GEM.9");
}

TEST_F(Setup, SetDriverModeTriesStarredKeysFirstAndNeverTilde) {
  Instance instance(nullptr, profile_.c_str(), "Palette");
  ASSERT_NE(instance.handle(), nullptr);
  // Both Plain and *Alt lead to mode 3, and Plain comes first in the profile, so getting *Alt
  // shows that the star decides and not the order. Its source is written "file" in lower case and
  // still counts as FILE, so paletteSize drops from 4 to 0.
  EXPECT_EQ(SetDriverMode(3, instance.operator->()), 0);
  EXPECT_STREQ(instance->profileSection, "*Alt");  // before Plain, its value compared without case
  EXPECT_STREQ(instance->driverMode, "IM_GEM.3");
  EXPECT_EQ(instance->profileColorCount, 1u);
  EXPECT_EQ(instance->paletteSize, 0u);
  ASSERT_EQ(instance->fontCount, 1);
  EXPECT_STREQ(instance->faceNames[0], "Dutch 801");
  EXPECT_STREQ(instance->faceNames[1], "Swiss 721 Bold");  // beyond the count: as it was

  // [Only] asks for the PROFILE colours but lists none, so 0 here comes from the count and not
  // from the source.
  EXPECT_EQ(SetDriverMode(6, instance.operator->()), 0);
  EXPECT_STREQ(instance->profileSection, "Only");
  EXPECT_EQ(instance->paletteSize, 0u);  // no colours read, whatever was there before

  // A result of 1 means that no section was found. The driver mode is still set, from the filter's
  // name and the number, while the section of the previous call stays.
  EXPECT_EQ(SetDriverMode(5, instance.operator->()), 1);  // ~Hidden is never taken
  EXPECT_STREQ(instance->driverMode, "IM_GEM.5");
  EXPECT_STREQ(instance->profileSection, "Only");
}

TEST_F(Setup, SetDriverModeTakesAPlainKey) {
  const std::string plain = dir_.file("plain.ini");
  // No starred key exists here, so the plain key is taken. ~Mode=P makes sure that the instance
  // starts in another section.
  img::test::writeFile(plain, "[IM_GEM]\n~Mode=P\nPlain=IM_GEM.3\n[P]\nDriver=IM_GEM.0\n[Plain]\nDriver=IM_GEM.3\n");
  Instance instance(nullptr, plain.c_str(), nullptr);
  ASSERT_NE(instance.handle(), nullptr);
  EXPECT_EQ(SetDriverMode(3, instance.operator->()), 0);
  EXPECT_STREQ(instance->profileSection, "Plain");
  // Without a profile every mode falls back to the identifier.
  ScopedEnv env("INIDIR", std::nullopt);
  Instance defaults(nullptr, dir_.file("none.ini").c_str(), nullptr);
  EXPECT_EQ(SetDriverMode(12, defaults.operator->()), 1);
  EXPECT_STREQ(defaults->driverMode, "IM_GEM.12");
}

TEST(DestroySetup, RefusesAHandleThatCannotBeLocked) { EXPECT_EQ(xDestroySetup(nullptr), -7); }

TEST(EditSetup, DoesNothing) { EXPECT_EQ(xEditSetup(), 0); }

TEST(EscapeSetup, StoresTheStreamProcedureAndOptionsWithSize8Only) {
  ScopedEnv env("INIDIR", std::nullopt);
  Instance instance(nullptr, "/nonexistent/none.ini", nullptr);
  ASSERT_NE(instance.handle(), nullptr);
  int procedure = 0;
  const uint8_t options[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const uint8_t zeros[IMG_OPTIONS_SIZE] = {};

  // The result is 0 whether or not anything was stored, so the test has to look into the instance.
  // With size 4 both codes, 81 for the procedure and 82 for the options, must leave it untouched.
  EXPECT_EQ(xEscapeSetup(instance.handle(), 81, 4, &procedure, nullptr, nullptr), 0);
  EXPECT_EQ(xEscapeSetup(instance.handle(), 82, 4, const_cast<uint8_t *>(options), nullptr, nullptr), 0);
  EXPECT_EQ(instance->hostStreamProc, nullptr);
  EXPECT_EQ(std::memcmp(instance->options, zeros, sizeof zeros), 0);

  EXPECT_EQ(xEscapeSetup(instance.handle(), 81, 8, &procedure, nullptr, nullptr), 0);
  EXPECT_EQ(xEscapeSetup(instance.handle(), 82, 8, const_cast<uint8_t *>(options), nullptr, nullptr), 0);
  // An unknown code is accepted and ignored; the checks below also show that it did not disturb
  // the two stored values.
  EXPECT_EQ(xEscapeSetup(instance.handle(), 99, 8, &procedure, nullptr, nullptr), 0);
  EXPECT_EQ(instance->hostStreamProc, &procedure);
  EXPECT_EQ(std::memcmp(instance->options, options, 8), 0);
  EXPECT_EQ(std::memcmp(instance->options + 8, zeros, IMG_OPTIONS_SIZE - 8), 0);
  EXPECT_EQ(xEscapeSetup(nullptr, 81, 8, &procedure, nullptr, nullptr), 0);
}

TEST(EscapeSetup, LeavesAHandleWithoutTheMarkerAlone) {
  // The 16-byte block is shorter than an instance, and the full-sized one has room for the marker
  // but holds zeros. In both, not one byte may change.
  for (uint32_t size : {uint32_t{16}, static_cast<uint32_t>(sizeof(FilterInstance))}) {
    void *handle = GlobalAlloc(GMEM_MOVEABLE_ZEROINIT, size);
    int procedure = 0;
    const uint8_t options[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(xEscapeSetup(handle, 81, 8, &procedure, nullptr, nullptr), 0);
    EXPECT_EQ(xEscapeSetup(handle, 82, 8, const_cast<uint8_t *>(options), nullptr, nullptr), 0);
    const auto *bytes = static_cast<const uint8_t *>(GlobalLock(handle));
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + size), std::vector<uint8_t>(size, 0)) << size;
    GlobalFree(handle);
  }
}

// A host stream procedure that records what it is asked.
struct StreamCalls {
  std::vector<uint32_t> ops;
  void *openContext = nullptr;
};
StreamCalls gCalls;
// Its address serves as a stream value that is not null; the content is not used.
int gStreamValue;

// Opening must return something other than 0 to count as a success. It takes no state from its
// caller beyond the stream argument, so the calls are kept in a global that the test clears first.
intptr_t recordingProcedure(void *stream, uint32_t op, void *, uint32_t) {
  gCalls.ops.push_back(op);
  if (op == TAV_OP_OPEN) {
    gCalls.openContext = stream;
    return reinterpret_cast<intptr_t>(&gStreamValue);
  }
  return 0;
}

// A record with room behind it: the bytes are filled with 0xAB so that a write past the stated
// size shows up, and the first four hold that size, as the filter expects.
struct InfoBuffer {
  explicit InfoBuffer(int32_t size) {
    std::memset(bytes, 0xAB, sizeof bytes);
    std::memcpy(bytes, &size, sizeof size);
  }
  FileInformation *info() { return reinterpret_cast<FileInformation *>(bytes); }
  // The record contains doubles, hence the alignment; 72 bytes leave a tail even behind the
  // largest size tested, 64.
  alignas(8) uint8_t bytes[72];
};

TEST(GetFileInfo, ClearsTheRecordUpToItsSize) {
  TempDir dir;
  img::test::writeFile(dir.file("input.gem"), "data");
  for (int32_t size : {0, 3, 4, 9, 60, 64}) {
    InfoBuffer buffer(size);
    EXPECT_EQ(GetFileInfo(dir.file("input.gem").c_str(), buffer.info(), nullptr, nullptr), 0);
    EXPECT_EQ(buffer.info()->size, size);
    // The size field itself is never cleared, so sizes below 4 change nothing. With size 9, bytes
    // 4 to 8 become 0 and byte 9 onwards stays 0xAB.
    const size_t cleared = size < 4 ? 4 : static_cast<size_t>(size);
    for (size_t i = 4; i < sizeof buffer.bytes; ++i)
      EXPECT_EQ(buffer.bytes[i], i < cleared ? 0 : 0xAB) << "size " << size << " byte " << i;
  }
}

TEST(GetFileInfo, OpensThroughTheStreamProcedureOrTheMemoryHandle) {
  gCalls = {};
  InfoBuffer buffer(60);
  int context = 0;
  EXPECT_EQ(GetFileInfo("input.gem", buffer.info(), &context, recordingProcedure), 0);
  // The file is opened and closed again without a single read.
  EXPECT_EQ(gCalls.ops, (std::vector<uint32_t>{TAV_OP_OPEN, TAV_OP_CLOSE}));
  EXPECT_EQ(gCalls.openContext, &context);

  void *memory = GlobalAlloc(GMEM_MOVEABLE_ZEROINIT, 16);
  std::memcpy(GlobalLock(memory), "abc\xFF", 4);
  // An empty name and a null name both lead to the memory handle.
  EXPECT_EQ(GetFileInfo("", buffer.info(), memory, nullptr), 0);
  EXPECT_EQ(GetFileInfo(nullptr, buffer.info(), memory, nullptr), 0);
  EXPECT_EQ(GlobalSize(memory), 16u);  // the block is the caller's and stays
  GlobalFree(memory);
  // A file that cannot be opened, and even a null record, still give 0, so the result does not
  // tell whether the input exists.
  EXPECT_EQ(GetFileInfo("/nonexistent/input.gem", buffer.info(), nullptr, nullptr), 0);
  EXPECT_EQ(GetFileInfo(nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(iGetFileInfo(nullptr, buffer.info(), nullptr), 0);
}

// One InfoPut call with its outcome. Result 17922 stands with values that are refused, 17921 with
// items that are unknown or do not fit into the record.
struct InfoCase {
  const char *title;
  int32_t size;
  int32_t item;
  double real;     // the value for items 1 and 2
  int32_t number;  // the value for the others
  int32_t result;
  bool masked;  // the item's bit is set
};

// GoogleTest finds this by argument lookup and prints the title instead of the raw bytes of the
// case.
void PrintTo(const InfoCase &c, std::ostream *out) { *out << c.title; }

class InfoPutItems : public testing::TestWithParam<InfoCase> {};

TEST_P(InfoPutItems, StoreInsideTheRecordOnly) {
  const InfoCase &c = GetParam();
  InfoBuffer buffer(c.size);
  // Zeros inside the record give the mask a known start, while the tail keeps 0xAB for the check
  // on stray writes.
  std::memset(buffer.bytes + 4, 0, static_cast<size_t>(c.size > 4 ? c.size - 4 : 0));
  // A refused item must leave the whole buffer as it was, mask included, so all of it is kept for
  // comparison.
  const std::vector<uint8_t> before(buffer.bytes, buffer.bytes + sizeof buffer.bytes);
  // InfoPut takes an untyped pointer and reads it according to the item, so items 1 and 2 must get
  // a double and the rest a 32-bit integer.
  const void *value = (c.item == 1 || c.item == 2) ? static_cast<const void *>(&c.real) : &c.number;
  EXPECT_EQ(InfoPut(buffer.info(), c.item, value), c.result);
  for (size_t i = static_cast<size_t>(std::max(c.size, 4)); i < sizeof buffer.bytes; ++i)
    EXPECT_EQ(buffer.bytes[i], 0xAB) << "written beyond the record at " << i;
  if (c.result != 0) {
    EXPECT_EQ(std::vector<uint8_t>(buffer.bytes, buffer.bytes + sizeof buffer.bytes), before);
    return;
  }
  const FileInformation &info = *buffer.info();
  const double reals[] = {info.item1, info.item2};
  const int32_t numbers[] = {info.item3, info.item4, info.item5, info.item6, info.item7,
                             static_cast<int32_t>(info.item8), info.item9};
  if (c.item <= 2) EXPECT_EQ(reals[c.item - 1], c.real);
  else EXPECT_EQ(numbers[c.item - 3], c.number);
  // The mask is checked only where it fits whole, from 60 bytes on. Item n sets bit n - 1, so item
  // 3 gives 1 << 2 = 4.
  if (c.size >= 60) {
    EXPECT_EQ(info.itemMask, c.masked ? 1u << (c.item - 1) : 0u);
  }
}

// The sizes probe the ends of fields: item 1 is refused at 12 and stored at 16, item 9 is refused
// at 54 and stored at 56. At 56 and 58 the item is stored although the mask does not fit, so the
// call still succeeds.
INSTANTIATE_TEST_SUITE_P(
    Cases, InfoPutItems,
    testing::Values(InfoCase{"Item1", 60, 1, 2.5, 0, 0, true},
                    InfoCase{"Item2", 60, 2, 0.5, 0, 0, true},
                    InfoCase{"Item3", 60, 3, 0, 7, 0, true},
                    InfoCase{"Item7", 60, 7, 0, 1, 0, true},
                    InfoCase{"Item8Zero", 60, 8, 0, 0, 0, true},
                    InfoCase{"Item8One", 60, 8, 0, 1, 0, true},
                    InfoCase{"Item9", 60, 9, 0, 3, 0, true},
                    InfoCase{"Item9WithoutMask", 56, 9, 0, 3, 0, false},
                    InfoCase{"MaskNotWhole", 58, 9, 0, 3, 0, false},
                    InfoCase{"Item8Two", 60, 8, 0, 2, 17922, false},
                    InfoCase{"Item1Zero", 60, 1, 0.0, 0, 17922, false},
                    InfoCase{"Item1Negative", 60, 1, -1.0, 0, 17922, false},
                    InfoCase{"Item4Zero", 60, 4, 0, 0, 17922, false},
                    InfoCase{"Item0", 60, 0, 0, 1, 17921, false},
                    InfoCase{"Item10", 60, 10, 0, 1, 17921, false},
                    InfoCase{"Item1OnSize8", 8, 1, 1.0, 0, 17921, false},
                    InfoCase{"Item1OnSize12", 12, 1, 1.0, 0, 17921, false},
                    InfoCase{"Item1OnSize16", 16, 1, 1.0, 0, 0, false},
                    InfoCase{"Item9OnSize54", 54, 9, 0, 1, 17921, false}),
    [](const auto &info) { return std::string(info.param.title); });

}  // namespace
