// Profile writes: the resulting files byte for byte, in each line format, and what happens
// when the rewrite cannot be completed.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "im_gem2/hostutil.h"
#include "im_gem2/profile.h"
#include "im_gem2/tavio.h"
#include "support/environment.h"
#include "support/temp_dir.h"

namespace {

using img::test::readFile;
using img::test::ScopedCwd;
using img::test::ScopedEnv;
using img::test::TempDir;
using img::test::writeFile;

// The text with each "\n" turned into `ending`.
std::string withEnding(const std::string &text, const std::string &ending) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += ending;
    else out += c;
  }
  return out;
}

// The directory is listed in no particular order, so callers compare against a single name, a
// count or an empty list.
std::vector<std::string> filesIn(const std::filesystem::path &directory) {
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(directory))
    names.push_back(entry.path().filename().string());
  return names;
}

// A null value deletes the key, and a null key deletes the whole section.
struct WriteCase {
  const char *title;
  std::string before;  // "\n" stands for the profile's line ending; empty: no profile
  const char *section;
  const char *key;
  const char *value;
  std::string after;
};

void PrintTo(const WriteCase &c, std::ostream *out) { *out << c.title; }

struct Ending {
  const char *name;
  const char *text;
};

// Each case runs once per line ending, so a rule that holds only for one format shows up.
class Write : public testing::TestWithParam<std::tuple<WriteCase, Ending>> {};

TEST_P(Write, GivesTheExactFileInEachLineFormat) {
  const auto &[c, ending] = GetParam();
  TempDir dir;
  const std::string path = dir.file("test.ini");
  if (!c.before.empty()) writeFile(path, withEnding(c.before, ending.text));
  // Success is reported as 0.
  EXPECT_EQ(WritePrivateProfileString(c.section, c.key, c.value, path.c_str()), 0);
  EXPECT_EQ(readFile(path), withEnding(c.after, ending.text));
  EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"test.ini"}) << "a file was left behind";
}

// With "long=" this is 305 characters, more than one piece of 255, so copying, replacing and
// deleting must treat several pieces as one line.
const std::string kLong = "long=" + std::string(300, 'v');
// Exactly one full piece, where the line ending comes only after the piece is complete.
const std::string k255 = std::string(255, 'w');

// Writing matches more loosely than lookup in one way and more strictly in another. "name = abc ;
// old" is replaced when NAME is set, although a lookup would keep the blank in the name, and the
// new line takes the caller's spelling. A header without brackets, which lookup accepts, does not
// count here, so a new [S] is appended after an empty line. A new key goes directly before the
// next header, even after blank lines, and a key present twice is replaced in both places.
INSTANTIATE_TEST_SUITE_P(
    Cases, Write,
    testing::Combine(
        testing::Values(
            WriteCase{"SetKey", "[S]\na=1\nb=2\n", "S", "a", "9", "[S]\na=9\nb=2\n"},
            WriteCase{"SetKeyWrittenWithBlanks", "[S]\nname = abc ; old\n", "S", "NAME", "x", "[S]\nNAME=x\n"},
            WriteCase{"ReplaceTwicePresentKey", "[S]\na=1\nb=2\na=3\n", "S", "a", "9", "[S]\na=9\nb=2\na=9\n"},
            WriteCase{"AddKeyAtSectionEnd", "[S]\na=1\n\n[T]\nb=2\n", "S", "c", "3", "[S]\na=1\n\nc=3\n[T]\nb=2\n"},
            WriteCase{"AddKeyToLastSection", "[S]\na=1\n", "S", "c", "3", "[S]\na=1\nc=3\n"},
            WriteCase{"AddSection", "[S]\na=1\n", "T", "b", "2", "[S]\na=1\n\n[T]\nb=2\n"},
            WriteCase{"AddSectionWithCleanedName", "x=1\n", "My \"T\"", "b", "2", "x=1\n\n[My T]\nb=2\n"},
            WriteCase{"HeaderWithoutBracketsIsNoHeaderHere", "S\na=1\n", "S", "a", "2", "S\na=1\n\n[S]\na=2\n"},
            WriteCase{"DeleteKey", "[S]\na=1\nb=2\n[T]\nc=3\n", "S", "a", nullptr, "[S]\nb=2\n[T]\nc=3\n"},
            WriteCase{"DeleteOnlyKeyDropsHeader", "[S]\na=1\n[T]\nc=3\n", "S", "a", nullptr, "[T]\nc=3\n"},
            WriteCase{"DeleteMissingKeyAddsNothing", "[S]\na=1\n", "T", "a", nullptr, "[S]\na=1\n"},
            WriteCase{"DeleteSection", "[S]\na=1\n;note\n[T]\nc=3\n", "s", nullptr, nullptr, "[T]\nc=3\n"},
            WriteCase{"RepeatedSectionGetsTheKeyOnce", "[S]\na=1\n[T]\n[S]\nb=2\n", "S", "c", "3",
                      "[S]\na=1\nc=3\n[T]\n[S]\nb=2\n"},
            WriteCase{"LastLineWithoutEndingKept", "[S]\na=1\nb=2", "S", "c", "3", "[S]\na=1\nb=2\nc=3\n"},
            WriteCase{"LongLineCopiedWhole", "[S]\n" + kLong + "\na=1\n", "S", "a", "2", "[S]\n" + kLong + "\na=2\n"},
            WriteCase{"LineOf255CopiedWhole", "[S]\n" + k255 + "\n", "S", "a", "2", "[S]\n" + k255 + "\na=2\n"},
            WriteCase{"LongLineReplacedWhole", "[S]\n" + kLong + "\nb=1\n", "S", "long", "short", "[S]\nlong=short\nb=1\n"},
            WriteCase{"LongLineDeletedWhole", "[S]\nb=1\n" + kLong + "\n", "S", "long", nullptr, "[S]\nb=1\n"}),
        testing::Values(Ending{"Lf", "\n"}, Ending{"CrLf", "\r\n"}, Ending{"Cr", "\r"})),
    [](const auto &info) {
      // The title and the ending are joined because each test in the suite needs a distinct name.
      return std::string(std::get<0>(info.param).title) + std::get<1>(info.param).name;
    });

TEST(Write, CreatesAMissingProfileWithAnEmptyFirstLine) {
  TempDir dir;
  const std::string path = dir.file("new.ini");
  WritePrivateProfileString("S", "a", "1", path.c_str());
  // A new section is always set off by an empty line, so in a new file that line comes first.
  EXPECT_EQ(readFile(path), "\n[S]\na=1\n");
  // Deleting from a missing profile adds nothing to the (empty) file it leaves.
  WritePrivateProfileString("T", "a", nullptr, dir.file("none.ini").c_str());
  WritePrivateProfileString("T", nullptr, nullptr, dir.file("none.ini").c_str());
  EXPECT_EQ(readFile(dir.file("none.ini")), "");
  EXPECT_EQ(filesIn(dir.path()).size(), 2u);
}

TEST(Write, GivesAProfileWithoutAnyEndingCrLf) {
  TempDir dir;
  const std::string path = dir.file("one.ini");
  writeFile(path, "[S]");
  WritePrivateProfileString("S", "a", "1", path.c_str());
  // There is no line ending to copy, so CR LF is used, also for the header line that lacked one.
  EXPECT_EQ(readFile(path), "[S]\r\na=1\r\n");
}

TEST(Write, WhatIsWrittenReadsBack) {
  TempDir dir;
  for (const char *ending : {"\n", "\r\n", "\r"}) {
    const std::string path = dir.file("back.ini");
    writeFile(path, withEnding("[S]\nx=1\n", ending));
    // A key line of up to 255 characters is read back whole; the lookup reads longer lines in
    // pieces of 255.
    for (size_t length : {size_t{0}, size_t{1}, size_t{200}, size_t{253}}) {
      const std::string value(length, 'q');
      WritePrivateProfileString("S", "k", value.c_str(), path.c_str());
      // The first pass adds this section and later passes replace its key, so both ways of writing
      // are read back at each length.
      WritePrivateProfileString("New", "k", value.c_str(), path.c_str());
      char buffer[300];
      EXPECT_EQ(GetPrivateProfileString("S", "k", "d", buffer, sizeof buffer, path.c_str()),
                length == 0 ? 0u : length);
      EXPECT_EQ(std::string(buffer), length == 0 ? "" : value);
      EXPECT_EQ(GetPrivateProfileString("New", "k", "d", buffer, sizeof buffer, path.c_str()), length);
      // The neighbouring key must survive each rewrite unchanged.
      EXPECT_EQ(GetPrivateProfileInt("S", "x", 0, path.c_str()), 1u);
    }
    // The line "k=" and 255 characters is 257 long and is written whole, but lookup sees only its
    // first 255, which leaves 253 for the value.
    const std::string tooLong(255, 'q');
    WritePrivateProfileString("S", "k", tooLong.c_str(), path.c_str());
    char buffer[300];
    EXPECT_EQ(GetPrivateProfileString("S", "k", "d", buffer, sizeof buffer, path.c_str()), 253u);
    std::filesystem::remove(path);
  }
}

TEST(Write, RewritesAProfileFoundInIniDirInPlace) {
  TempDir here, iniDir;
  writeFile(iniDir.file("tav.ini"), "[S]\r\na=1\r\n");
  ScopedEnv env("INIDIR", iniDir.path().string());
  ScopedCwd cwd(here.path().string());
  WritePrivateProfileString("S", "b", "2", "tav.ini");
  // The new line takes over the CR LF of the profile that was found, and the working directory
  // gets no copy.
  EXPECT_EQ(readFile(iniDir.file("tav.ini")), "[S]\r\na=1\r\nb=2\r\n");
  EXPECT_TRUE(filesIn(here.path()).empty());
  EXPECT_EQ(filesIn(iniDir.path()), std::vector<std::string>{"tav.ini"});
}

TEST(Write, WriteProfileStringUsesTavIni) {
  TempDir here;
  ScopedEnv env("INIDIR", std::nullopt);
  ScopedCwd cwd(here.path().string());
  WriteProfileString("S", "a", "1");
  // With INIDIR unset, the default profile is created in the working directory.
  EXPECT_EQ(readFile(here.file("TAV.INI")), "\n[S]\na=1\n");
  char buffer[8];
  EXPECT_EQ(GetProfileString("S", "a", "", buffer, sizeof buffer), 1u);
}

TEST(Write, KeepsThePermissionBits) {
  TempDir dir;
  const std::string path = dir.file("mode.ini");
  writeFile(path, "[S]\na=1\n");
  // Differs from the mode a new file would usually get, so a rewrite that lost the old bits would
  // be noticed.
  chmod(path.c_str(), 0640);
  WritePrivateProfileString("S", "a", "2", path.c_str());
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  // The mask removes the file type, which st_mode holds together with the permission bits.
  EXPECT_EQ(info.st_mode & 07777, 0640u);

  // A new profile gets 0666 less the umask, as a plain creation would.
  const mode_t old = umask(027);
  WritePrivateProfileString("S", "a", "1", dir.file("new.ini").c_str());
  umask(old);
  ASSERT_EQ(stat(dir.file("new.ini").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// A host that publishes a stream opener never sees the rewrite's files.
int32_t gOpenerCalls = 0;
int32_t countingOpener(HostStreamObject **, char *, uint32_t) {
  // Only counts and then fails, so a write that came this way would show in the counter.
  ++gOpenerCalls;
  return -1;
}

TEST(Write, NeverGoesThroughTheHostsStreamOpener) {
  TempDir dir;
  const std::string path = dir.file("host.ini");
  writeFile(path, "[S]\na=1\n");
  HostStreamOpener opener = countingOpener;
  ASSERT_EQ(UTSetGlobalOption(UT_OPTION_STREAM_OPENER, &opener, sizeof opener), 0);
  WritePrivateProfileString("S", "b", "2", path.c_str());
  // The second write covers a profile that does not exist yet, so both creating and rewriting are
  // checked against the opener.
  WritePrivateProfileString("T", "c", "3", dir.file("new.ini").c_str());
  UTResetOptions();
  EXPECT_EQ(gOpenerCalls, 0);
  EXPECT_EQ(readFile(path), "[S]\na=1\nb=2\n");
  EXPECT_EQ(readFile(dir.file("new.ini")), "\n[T]\nc=3\n");
}

// Restores the file-size limit and the SIGXFSZ disposition.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error that the code under test can handle.
    oldHandler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    // Only the soft limit is lowered; the hard limit stays, so the destructor may raise the soft
    // one again without privileges.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    // The limit goes back first, while the signal is still ignored.
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit old_{};
  sighandler_t oldHandler_;
};

TEST(Write, LeavesTheProfileAsItWasWhenTheNewFileCannotBeWritten) {
  TempDir dir;
  const std::string path = dir.file("full.ini");
  // The profile has 107 bytes, so any rewrite that keeps its long line must run into the limit of
  // 50.
  const std::string before = "[S]\na=" + std::string(100, 'x') + "\n";
  writeFile(path, before);
  {
    // The limit holds for every file the process writes, so the scope ends before the results are
    // checked.
    FileSizeLimit limit(50);  // the new file fails part-way
    WritePrivateProfileString("S", "b", "2", path.c_str());
  }
  EXPECT_EQ(readFile(path), before);
  EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"full.ini"});
}

TEST(Write, ChangesNothingWhereNoFileCanBeCreated) {
  TempDir dir;
  // The folder does not exist, and the write must not create it.
  const std::string path = dir.file("missing-folder/p.ini");
  WritePrivateProfileString("S", "a", "1", path.c_str());
  EXPECT_TRUE(filesIn(dir.path()).empty());
  // A null section or a null path is ignored without creating a file.
  WritePrivateProfileString(nullptr, "a", "1", dir.file("p.ini").c_str());
  WritePrivateProfileString("S", "a", "1", nullptr);
  EXPECT_TRUE(filesIn(dir.path()).empty());
}

}  // namespace
