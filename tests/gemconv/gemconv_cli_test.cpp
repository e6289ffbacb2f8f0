// gemconv's command line: every failure has its own exit code and a clear message.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "gemconv_run.h"
#include "support/gem_builder.h"

namespace {

using img::test::gemconv;
using img::test::inFolder;
using img::test::TempDir;

TEST(GemconvCli, HelpDocumentsEveryOption) {
  // Options are looked up as plain text anywhere in the help, so rewording or reordering it does
  // not break the test.
  const auto result = gemconv({"--help"});
  EXPECT_EQ(result.exitCode, 0);
  for (const char *option : {"-o", "-d", "-f", "--profile", "--setting", "--mode", "--input", "--filter",
                             "--quiet", "--version", "exit codes"})
    EXPECT_NE(result.out.find(option), std::string::npos) << option;
}

// One row of the failure table: a command line, the exit code it must give and a piece of text
// that standard error must contain. "@" is replaced in the message as well as in the arguments, so
// a row can expect a full path.
struct Failure {
  const char *name;
  std::vector<std::string> args;  // "@" stands for the temporary folder
  int exitCode;
  const char *message;
};

class GemconvFailures : public testing::TestWithParam<Failure> {};

TEST_P(GemconvFailures, ExitWithTheirCodeAndSayWhy) {
  // Each row gets a fresh folder holding the whole set of inputs, whichever of them it names; a
  // new row can therefore use any of these files without further setup.
  TempDir dir;
  img::test::writeFile(dir.file("text.gem"), "this is a text file, not a metafile\n");
  // The smallest valid metafile: a header of 4 + 26 = 30 bytes, then the end record FF FF. The
  // explicit length 4 is needed because the literal contains a zero byte, where a plain C string
  // would end after three bytes.
  img::test::writeFile(dir.file("ok.gem"), std::string("\xFF\xFF\x0F\x00", 4) + std::string(26, '\0') + "\xFF\xFF");
  // The folder carries a metafile's extension, so only its being a folder can cause the failure.
  // It serves both as an input and as a profile in the table.
  std::filesystem::create_directory(dir.file("folder.gem"));
  using img::test::GemFile;
  // Nine bytes are enough to be recognised as a metafile but too few for the 30-byte header, so
  // the table expects code 4 (damaged) here and code 3 (not a metafile) for text.gem.
  img::test::writeFile(dir.file("cut-header.gem"), img::test::gemHeaderBytes().substr(0, 9));
  // The last argument of record() is the kind of drawing primitive within record 11. The file is
  // well formed apart from the unknown kind 12, so the failure comes from that value and not from
  // a cut.
  img::test::writeFile(dir.file("bad-gdp.gem"), GemFile().record(11, {{1, 2}, {3, 4}}, {}, 12).end().bytes());
  img::test::writeFile(dir.file("unknown-record.gem"), GemFile().record(77).end().bytes());
  const auto result = gemconv(inFolder(GetParam().args, dir));
  EXPECT_EQ(result.exitCode, GetParam().exitCode) << result.err;
  EXPECT_NE(result.err.find(inFolder(GetParam().message, dir)), std::string::npos) << result.err;
  // rfind with position 0 can match only at the start, so this asks whether the text begins with
  // the name, without searching the rest.
  EXPECT_EQ(result.err.rfind("gemconv: ", 0), 0u) << result.err;  // the program's name comes first
  // Codes 2 and 3 must give exactly one line, so a batch count or a second message after it fails
  // the row. The other codes may print more.
  if (GetParam().exitCode == 2 || GetParam().exitCode == 3) {  // an unusable input is named alone
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("x.svg")));  // a failed run leaves no picture
  EXPECT_FALSE(std::filesystem::exists(dir.file("x.jpg")));
}

// The rows use code 1 for a wrong command line, 2 for a file that cannot be read, 3 for input that
// is no metafile, 4 for damaged data, 6 for an unknown device and 7 for an output that cannot be
// written. Code 5 needs a prepared library folder and has its own test below. The row's name
// becomes the test's name, so it must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, GemconvFailures,
    testing::Values(
        Failure{"NoInput", {}, 1, "no input metafile"},
        Failure{"UnknownOption", {"--frobnicate", "@/ok.gem"}, 1, "unknown option --frobnicate"},
        Failure{"BadInputKind", {"--input", "pipe", "@/ok.gem"}, 1, "--input takes file, memory or stream"},
        Failure{"BadMode", {"--mode", "x3", "@/ok.gem"}, 1, "--mode needs a number"},
        Failure{"OutputForTwoInputs", {"@/ok.gem", "@/ok.gem", "-o", "@/x.svg"}, 1, "-o takes one input"},
        Failure{"MissingInput", {"@/missing.gem", "-o", "@/x.svg"}, 2, "No such file or directory"},
        Failure{"InputIsAFolder", {"@/folder.gem", "-o", "@/x.svg"}, 2, "Is a directory"},
        Failure{"NotAMetafile", {"@/text.gem", "-o", "@/x.svg"}, 3, "is not a GEM metafile"},
        Failure{"CutHeader", {"@/cut-header.gem", "-o", "@/x.svg"}, 4, "the metafile header is cut short"},
        Failure{"BadGdp", {"@/bad-gdp.gem", "-o", "@/x.svg"}, 4, "a drawing primitive of an unknown kind"},
        Failure{"UnknownRecord", {"@/unknown-record.gem", "-o", "@/x.svg"}, 4, "a record this filter does not know"},
        Failure{"UnknownDevice", {"-f", "nosuch", "@/ok.gem", "-o", "@/x.svg"}, 6, "has no device \"nosuch\""},
        Failure{"MissingOutputDirectory", {"-d", "@/nowhere", "@/ok.gem"}, 7, "no such directory"},
        Failure{"OutputInMissingFolder", {"@/ok.gem", "-o", "@/nowhere/x.svg"}, 7, "cannot write"},
        Failure{"OutputIsADirectory", {"@/ok.gem", "-o", "@"}, 7, "it is a directory"},
        Failure{"ExtensionNoDeviceMakes", {"@/ok.gem", "-o", "@/x.jpg"}, 1,
                "cannot write @/x.jpg: no format makes .jpg files; the formats are svg (.svg), png (.png), pdf (.pdf), "
                "trace (.trace or .txt)"},
        Failure{"EmptyOutputName", {"@/ok.gem", "-o", ""}, 1, "-o needs a file name"},
        Failure{"EmptyOutputNameJoined", {"@/ok.gem", "--output="}, 1, "-o needs a file name"},
        Failure{"OptionWithoutValue", {"@/ok.gem", "-o"}, 1, "-o needs a file name"},
        Failure{"MissingProfile", {"--profile", "@/none.ini", "@/ok.gem", "-o", "@/x.svg"}, 2,
                "cannot read the profile @/none.ini: No such file or directory"},
        Failure{"ProfileIsAFolder", {"--profile", "@/folder.gem", "@/ok.gem", "-o", "@/x.svg"}, 2,
                "cannot read the profile @/folder.gem: Is a directory"},
        Failure{"StandardInputWithoutOutput", {"-"}, 1, "the picture of standard input needs a name"},
        Failure{"StandardInputTwice", {"-", "-", "-d", "@"}, 1, "standard input ('-') can be read only once"}),
    [](const auto &info) { return std::string(info.param.name); });

// Every way of writing the options gives the same picture.
TEST(GemconvCli, OptionForms) {
  TempDir dir;
  // The name starts with a dash on purpose: it is taken as an input only after "--" or when
  // written as "./-dash.gem".
  img::test::writeFile(dir.file("-dash.gem"), img::test::GemFile().record(6, {{0, 0}, {500, 500}}).end().bytes());
  img::test::ProcessOptions inDir;
  // The relative names in the forms refer to this folder, so gemconv has to run in it.
  inDir.workingDirectory = dir.path().string();
  ASSERT_EQ(gemconv({"-q", "-o", "reference.svg", "--", "-dash.gem"}, inDir).exitCode, 0);
  const std::string reference = img::test::readFile(dir.file("reference.svg"));
  ASSERT_NE(reference.find("</svg>"), std::string::npos);
  // Short options can be joined, and -o takes the rest of its word as the name: "-qox.svg" means
  // -q and then -o with "x.svg".
  const std::vector<std::vector<std::string>> forms = {
      {"--output=x.svg", "-q", "--", "-dash.gem"},
      {"-ox.svg", "--quiet", "--", "-dash.gem"},
      {"-qo", "x.svg", "--", "-dash.gem"},
      {"-qox.svg", "--format=svg", "--", "-dash.gem"},
      {"--input=memory", "-q", "--output", "x.svg", "./-dash.gem"},
      {"./-dash.gem", "-q", "-o", "x.svg"},  // options after the input
  };
  for (const auto &form : forms) {
    // Without this, the picture of the previous form would satisfy the comparison even if the
    // current form wrote nothing. On the first pass there is no file yet, which remove() accepts.
    std::filesystem::remove(dir.file("x.svg"));
    const auto result = gemconv(form, inDir);
    EXPECT_EQ(result.exitCode, 0) << form[0] << ": " << result.err;
    EXPECT_TRUE(img::test::readFile(dir.file("x.svg")) == reference) << form[0];
  }
  const auto version = gemconv({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out.rfind("gemconv ", 0), 0u) << version.out;
  EXPECT_EQ(std::count(version.out.begin(), version.out.end(), '\n'), 1) << version.out;
}

// Standard input, a pipe here, is read whole: the picture is the one of the same file.
TEST(GemconvCli, StandardInputThroughAPipe) {
  TempDir dir;
  const std::string metafile = img::test::GemFile().record(6, {{0, 0}, {500, 500}}).end().bytes();
  img::test::writeFile(dir.file("in.gem"), metafile);
  // The picture made from the file is the reference for both runs on standard input below.
  ASSERT_EQ(gemconv({"-q", dir.file("in.gem"), "-o", dir.file("file.svg")}).exitCode, 0);
  img::test::ProcessOptions piped;
  piped.input = metafile;
  const auto toFile = gemconv({"-q", "-", "-o", dir.file("stdin.svg")}, piped);
  ASSERT_EQ(toFile.exitCode, 0) << toFile.err;
  EXPECT_TRUE(img::test::readFile(dir.file("stdin.svg")) == img::test::readFile(dir.file("file.svg")));
  // With "-o -" the picture goes to standard output, so a message mixed into that stream would
  // break the exact comparison.
  const auto toPipe = gemconv({"-q", "-", "-o", "-"}, piped);
  ASSERT_EQ(toPipe.exitCode, 0) << toPipe.err;
  EXPECT_TRUE(toPipe.out == img::test::readFile(dir.file("file.svg")));
  // Only the input changes. The code is the same 3 as for a file, but the message says "standard
  // input" because there is no path to name.
  piped.input = "not a metafile";
  const auto refused = gemconv({"-", "-o", dir.file("text.svg")}, piped);
  EXPECT_EQ(refused.exitCode, 3);
  EXPECT_NE(refused.err.find("gemconv: standard input is not a GEM metafile"), std::string::npos) << refused.err;
}

// A batch ends with its count; its exit code is the one of its first failure.
TEST(GemconvCli, MixedBatchCountsAndKeepsTheFirstFailure) {
  TempDir dir;
  using img::test::GemFile;
  img::test::writeFile(dir.file("a.gem"), GemFile().record(6, {{0, 0}, {500, 500}}).end().bytes());
  img::test::writeFile(dir.file("b.gem"), "not a metafile");
  img::test::writeFile(dir.file("c.gem"), GemFile().record(77).end().bytes());
  img::test::writeFile(dir.file("d.gem"), GemFile().record(6, {{0, 0}, {9, 9}}).end().bytes());
  // The order matters: b.gem fails first with code 3 and c.gem later with code 4, so the expected
  // 3 tells the first failure from the last or the highest. d.gem comes after both to show that
  // the batch goes on.
  const std::vector<std::string> batch = {dir.file("a.gem"), dir.file("b.gem"), dir.file("c.gem"), dir.file("d.gem")};
  const auto result = gemconv(batch);
  EXPECT_EQ(result.exitCode, 3) << result.err;
  // Takes the last line with its line break. The search starts before the final '\n': in "x\ny\n",
  // of size 4, it starts at index 2, finds the break at 1 and leaves "y\n". With a single line
  // nothing is found, and npos + 1 wraps to 0, which keeps the whole text.
  const std::string last = result.err.substr(result.err.rfind('\n', result.err.size() - 2) + 1);
  EXPECT_EQ(last, "gemconv: 2 converted, 2 failed\n") << result.err;
  // No output was named, so each picture lies beside its input with the extension replaced.
  EXPECT_TRUE(std::filesystem::exists(dir.file("a.svg")));
  EXPECT_TRUE(std::filesystem::exists(dir.file("d.svg")));
  auto quiet = batch;
  // -q drops the count but must not change the exit code.
  quiet.insert(quiet.begin(), "-q");
  const auto quietRun = gemconv(quiet);
  EXPECT_EQ(quietRun.exitCode, 3);
  EXPECT_EQ(quietRun.err.find("converted"), std::string::npos) << quietRun.err;
}

// An existing picture survives a failed run and is replaced by a successful one; a new one
// is not left behind by a failed run.
TEST(GemconvCli, ExistingOutputIsReplacedOnlyOnSuccess) {
  TempDir dir;
  using img::test::GemFile;
  img::test::writeFile(dir.file("bad.gem"), GemFile().record(11, {{1, 2}, {3, 4}}, {}, 12).end().bytes());
  img::test::writeFile(dir.file("good.gem"), GemFile().record(6, {{0, 0}, {500, 500}}).end().bytes());
  img::test::writeFile(dir.file("old.svg"), "old picture");
  // The order of the runs matters: the failing input goes first to the existing picture and then
  // to a new name, and only afterwards does the good input replace old.svg.
  EXPECT_EQ(gemconv({dir.file("bad.gem"), "-o", dir.file("old.svg")}).exitCode, 4);
  EXPECT_EQ(img::test::readFile(dir.file("old.svg")), "old picture");
  EXPECT_EQ(gemconv({dir.file("bad.gem"), "-o", dir.file("new.svg")}).exitCode, 4);
  EXPECT_FALSE(std::filesystem::exists(dir.file("new.svg")));
  EXPECT_EQ(gemconv({dir.file("good.gem"), "-o", dir.file("old.svg")}).exitCode, 0);
  EXPECT_NE(img::test::readFile(dir.file("old.svg")).find("</svg>"), std::string::npos);
  size_t entries = 0;
  for (const auto &entry : std::filesystem::directory_iterator(dir.path())) entries += !entry.is_directory();
  // The three are bad.gem, good.gem and old.svg. A temporary file left by any of the three runs
  // would raise the count.
  EXPECT_EQ(entries, 3u);  // no temporary file left
}

TEST(GemconvCli, UnreadableInput) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not hold for root";
  TempDir dir;
  img::test::writeFile(dir.file("locked.gem"), img::test::GemFile().end().bytes());
  // The file exists and is a whole metafile, so only its permissions can make the run fail.
  std::filesystem::permissions(dir.file("locked.gem"), std::filesystem::perms::none);
  const auto result = gemconv({dir.file("locked.gem"), "-o", dir.file("x.svg")});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_NE(result.err.find("Permission denied"), std::string::npos) << result.err;
}

// The filter without its driver library beside it, and none along the search paths.
TEST(GemconvCli, DriverLibraryMissing) {
  TempDir dir;
  namespace fs = std::filesystem;
  fs::create_directory(dir.file("lib"));
  fs::create_directory(dir.file("empty"));
  // The driver library libqv_unx2.so is left out of the copy. Copying the filter also moves it
  // away from the build folder, where the driver could be found beside it.
  for (const char *library : {"libim_gem2.so", "libhostutil.so"})
    fs::copy_file(std::string(IMG_BUILD_LIB_DIR) + "/" + library, dir.file("lib/") + library);
  img::test::writeFile(dir.file("ok.gem"), img::test::GemFile().end().bytes());
  img::test::ProcessOptions options;
  // Both search paths and the working folder point to an empty folder, so a driver installed on
  // the machine cannot be picked up and hide the failure.
  options.setEnvironment = {{"LD_LIBRARY_PATH", dir.file("empty")}, {"PATH", dir.file("empty")}};
  options.workingDirectory = dir.file("empty");
  const auto result = gemconv({"--filter", dir.file("lib/libim_gem2.so"), dir.file("ok.gem"), "-o", dir.file("x.svg")},
                              options);
  EXPECT_EQ(result.exitCode, 5) << result.err;
  EXPECT_NE(result.err.find("the graphics driver library libqv_unx2.so was not found"), std::string::npos)
      << result.err;
  EXPECT_FALSE(fs::exists(dir.file("x.svg")));
}

// The driver's open text holds 159 characters: a longer output path is still written whole,
// and nothing appears at a cut name.
TEST(GemconvCli, LongOutputPathIsWrittenWhole) {
  TempDir dir;
  namespace fs = std::filesystem;
  // Each turn of the loop adds 41 characters until there are at least 220. Folder names of 40
  // characters stay under the usual 255 limit for one name, so only the whole path is long.
  std::string folder = dir.path().string();
  while (folder.size() < 220) folder += "/" + std::string(40, 'd');
  fs::create_directories(folder);
  // At least 220 + 1 + 60 + 4 = 285 characters. Cut at 159, the path would end among the folders,
  // well before the file name.
  const std::string output = folder + "/" + std::string(60, 'p') + ".svg";
  ASSERT_GT(output.size(), 159u);
  img::test::writeFile(dir.file("ok.gem"), img::test::GemFile().record(6, {{0, 0}, {900, 900}}).end().bytes());
  const auto result = gemconv({dir.file("ok.gem"), "-o", output});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(img::test::readFile(output).find("</svg>"), std::string::npos);
  // Replaced by the picture of another input, keeping its mode.
  fs::permissions(output, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  // This line ends at (100,900) and the first at (900,900), so finding "M0 0L100 900" proves that
  // the second picture took the place of the first.
  img::test::writeFile(dir.file("other.gem"), img::test::GemFile().record(6, {{0, 0}, {100, 900}}).end().bytes());
  ASSERT_EQ(gemconv({dir.file("other.gem"), "-o", output}).exitCode, 0);
  EXPECT_NE(img::test::readFile(output).find("M0 0L100 900"), std::string::npos) << img::test::readFile(output);
  // Read for others but not for the group is a mode that a newly created file does not get under
  // the usual umask, so it shows that the old mode was carried over.
  EXPECT_EQ(fs::status(output).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  // The count goes through the whole folder chain, so a stray file at a shortened path is found
  // too: ok.gem, other.gem and the picture make 3.
  size_t entries = 0;
  for (const auto &entry : fs::recursive_directory_iterator(dir.path())) entries += entry.is_regular_file();
  EXPECT_EQ(entries, 3u);  // the inputs and the picture
}

// A long output path is made by gemconv before the import: a failed run leaves nothing there.
TEST(GemconvCli, LongOutputPathOfAFailedRunIsRemoved) {
  TempDir dir;
  namespace fs = std::filesystem;
  std::string folder = dir.path().string();
  while (folder.size() < 220) folder += "/" + std::string(40, 'd');
  fs::create_directories(folder);
  img::test::writeFile(dir.file("notes.txt"), "not a metafile");
  img::test::writeFile(dir.file("cut.gem"), img::test::gemHeaderBytes().substr(0, 9));
  // The two inputs fail at different points: the first is not recognised as a metafile, the second
  // is recognised but its header is cut short.
  for (const char *input : {"notes.txt", "cut.gem"}) {
    const std::string output = folder + "/" + std::string(60, 'p') + ".svg";
    const auto result = gemconv({dir.file(input), "-o", output});
    EXPECT_NE(result.exitCode, 0) << input;
    EXPECT_FALSE(fs::exists(output)) << input;
    // The inputs lie at the top of the temporary folder, so this innermost folder must be empty;
    // that also rules out a temporary file under another name.
    EXPECT_TRUE(fs::is_empty(folder)) << input;
  }
}

}  // namespace
