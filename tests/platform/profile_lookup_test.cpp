// Profile lookups: values, key lists, numbers, and where profiles are found.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "im_gem2/profile.h"
#include "im_gem2/tavio.h"
#include "support/environment.h"
#include "support/temp_dir.h"

namespace {

using img::test::ScopedCwd;
using img::test::ScopedEnv;
using img::test::TempDir;
using img::test::writeFile;

// Pins down how profiles are parsed and where they are searched for. Tables of small profiles
// drive the lookups of values and key lists; each test writes its profile to a temporary folder,
// calls the function with a buffer filled beforehand, and compares text, return value and the
// bytes around them. The numbers are read from one profile with a key for each form. The later
// tests set INIDIR and the working directory for their own scope, so that a profile's contents or
// the returned name tells which folder it was found in.
struct LookupCase {
  const char *title;
  std::string profile;
  const char *section;
  const char *key;
  uint32_t size;
  std::string expected;
};

// googletest finds this by the argument's type and prints the title in its messages; without it a
// case would appear as raw bytes.
void PrintTo(const LookupCase &c, std::ostream *out) { *out << c.title; }

class Lookup : public testing::TestWithParam<LookupCase> {};

TEST_P(Lookup, FindsTheValueOrGivesTheDefault) {
  const LookupCase &c = GetParam();
  TempDir dir;
  const std::string path = dir.file("test.ini");
  writeFile(path, c.profile);
  // Longer than the size passed on and filled with '#', so that both bytes left uncleared and
  // bytes written too far can be seen.
  std::vector<char> buffer(c.size + 4, '#');
  const uint32_t got = GetPrivateProfileString(c.section, c.key, "dflt", buffer.data(), c.size, path.c_str());
  EXPECT_EQ(std::string(buffer.data()), c.expected);
  // The result counts the characters copied without the ending zero: "abcdef" into 4 bytes gives
  // "abc" and 3.
  EXPECT_EQ(got, c.expected.size());
  // The rest of the buffer must be zeroed, not just the byte after the text: for "abc" with size
  // 64 these are bytes 3 to 63.
  for (size_t i = c.expected.size(); i < c.size; ++i) EXPECT_EQ(buffer[i], '\0') << "not cleared at " << i;
  EXPECT_EQ(buffer[c.size], '#') << "written past the size";
}

// Longer than the piece in which a line is read. A piece holds 255 characters, so after "k=" 253
// are left for the value, and what follows is treated as a new line.
const std::string kLongValue(300, 'x');

// Some rows fix surprising rules. A blank before '=' belongs to the key, so "name = abc" is found
// only as "name ", with the value " abc". One quote is taken from each end, but a value of just
// two quotes keeps one. A header that ends a matching section is used up without being compared:
// in "[S] a=1 [S] k=3" the second [S] is passed over and k is not found, whereas with [T] in
// between the later [S] is. A key without '=' has an empty value, which is not the default.
INSTANTIATE_TEST_SUITE_P(
    Cases, Lookup,
    testing::Values(
        LookupCase{"QuotedValue", "[S]\nname=\"abc\"\n", "S", "name", 64, "abc"},
        LookupCase{"DoubledQuotesStay", "[S]\nname=\"a\"\"b\"\n", "S", "name", 64, "a\"\"b"},
        LookupCase{"OnlyOneQuoteEachEnd", "[S]\nname=\"\"\n", "S", "name", 64, "\""},
        LookupCase{"BracketsInValueStay", "[S]\nname=[x]\n", "S", "name", 64, "[x]"},
        LookupCase{"CommentCut", "[S]\nname=abc ; note\n", "S", "name", 64, "abc"},
        LookupCase{"CommentLine", "[S]\n;name=1\n", "S", "name", 64, "dflt"},
        LookupCase{"BlanksBeforeEqualsNotTrimmed", "[S]\nname = abc\n", "S", "name", 64, "dflt"},
        LookupCase{"NameWithItsBlank", "[S]\nname = abc\n", "S", "name ", 64, " abc"},
        LookupCase{"BlanksAroundLineTrimmed", "[S]\n   name=abc   \n", "S", "name", 64, "abc"},
        LookupCase{"CaseIgnored", "[sect]\nKEY=v\n", "SECT", "key", 64, "v"},
        LookupCase{"QuotesInHeader", "[My \"Sect\"]\nk=v\n", "My Sect", "k", 64, "v"},
        LookupCase{"HeaderWithComment", "[S] ; note\nk=v\n", "S", "k", 64, "v"},
        LookupCase{"HeaderWithoutBrackets", "S\nk=v\n", "S", "k", 64, "v"},
        LookupCase{"KeyBeforeFirstSection", "k=v\n[S]\nx=1\n", "S", "k", 64, "dflt"},
        LookupCase{"OtherSection", "[S]\nx=1\n[T]\nk=v\n", "S", "k", 64, "dflt"},
        LookupCase{"RepeatedSection", "[S]\na=1\n[T]\nk=2\n[S]\nk=3\n", "S", "k", 64, "3"},
        LookupCase{"HeaderEndingTheSectionNotCompared", "[S]\na=1\n[S]\nk=3\n", "S", "k", 64, "dflt"},
        LookupCase{"FirstOfTwo", "[S]\nk=1\nk=2\n", "S", "k", 64, "1"},
        LookupCase{"LineWithoutEquals", "[S]\nflag\n", "S", "flag", 64, ""},
        LookupCase{"BlankLinesAnywhere", "\n\n[S]\n\n\nk=v\n\n", "S", "k", 64, "v"},
        LookupCase{"LastLineWithoutEnding", "[S]\nk=v", "S", "k", 64, "v"},
        LookupCase{"CrLastLine", "[S]\rk=v\r", "S", "k", 64, "v"},
        LookupCase{"CrLastLineWithoutEnding", "[S]\rk=v", "S", "k", 64, "v"},
        LookupCase{"CrLfProfile", "[S]\r\na=1\r\nk=v\r\n", "S", "k", 64, "v"},
        LookupCase{"ValueCut", "[S]\nk=abcdef\n", "S", "k", 4, "abc"},
        LookupCase{"DefaultCut", "[S]\n", "S", "k", 3, "df"},
        LookupCase{"LongLineInPieces", "[S]\nk=" + kLongValue + "\n", "S", "k", 400, std::string(253, 'x')},
        LookupCase{"PieceAfterLongLineIsALine", "[S]\nk=" + std::string(253, 'x') + "j=5\n", "S", "j", 64, "5"},
        LookupCase{"MissingProfileSection", "", "S", "k", 64, "dflt"}),
    [](const auto &info) { return std::string(info.param.title); });

TEST(Lookup, RefusesWithoutSectionOrDefault) {
  TempDir dir;
  const std::string path = dir.file("test.ini");
  writeFile(path, "[S]\nk=v\n");
  // Known contents, so that the refused calls below can be seen to leave the buffer alone.
  char buffer[8] = "keep";
  EXPECT_EQ(GetPrivateProfileString(nullptr, "k", "d", buffer, sizeof buffer, path.c_str()), 0u);
  EXPECT_EQ(GetPrivateProfileString("", "k", "d", buffer, sizeof buffer, path.c_str()), 0u);
  EXPECT_EQ(GetPrivateProfileString("S", "k", nullptr, buffer, sizeof buffer, path.c_str()), 0u);
  EXPECT_STREQ(buffer, "keep");
  // Without a buffer, or with size 0, there is no room even for the ending zero, so nothing is
  // written and the result is 0.
  EXPECT_EQ(GetPrivateProfileString("S", "k", "d", nullptr, 8, path.c_str()), 0u);
  EXPECT_EQ(GetPrivateProfileString("S", "k", "d", buffer, 0, path.c_str()), 0u);
  EXPECT_STREQ(buffer, "keep");
  // A missing profile name is no refusal, unlike a missing section or default: the default is
  // delivered and its length returned.
  EXPECT_EQ(GetPrivateProfileString("S", "k", "d", buffer, sizeof buffer, nullptr), 1u);
  EXPECT_STREQ(buffer, "d");
}

// One key listing: the section asked for, the buffer's size, and what the buffer and the result
// must then be. The expected text is given with an explicit length in the table, because it
// contains zero bytes.
struct ListCase {
  const char *title;
  const char *section;
  uint32_t size;
  std::string expected;  // the buffer's first `size` bytes
  // Counts the names with one zero each but not the zero that ends the list; for a list that had
  // to be cut it is the size less one.
  uint32_t result;
};

void PrintTo(const ListCase &c, std::ostream *out) { *out << c.title; }

class KeyList : public testing::TestWithParam<ListCase> {};

TEST_P(KeyList, ListsNamesEndingInTwoZeroBytes) {
  const ListCase &c = GetParam();
  TempDir dir;
  const std::string path = dir.file("test.ini");
  // Section S appears twice with T between, and both parts are listed: a, "bb " with the blank
  // before its '=', ccc although it has no value, and e. The comment line and T's key are left
  // out.
  writeFile(path, "[S]\na=1\nbb = 2\n;c=3\nccc\n[Empty]\n;only a comment\n[T]\nd=4\n[S]\ne=5\n");
  std::vector<char> buffer(c.size + 1, '#');
  // A null key asks for the names of the section instead of one value.
  EXPECT_EQ(GetPrivateProfileString(c.section, nullptr, "dflt", buffer.data(), c.size, path.c_str()), c.result);
  // Built with the length, as a string made from the pointer alone would end at the first name's
  // zero.
  EXPECT_EQ(std::string(buffer.data(), c.size), c.expected);
  EXPECT_EQ(buffer[c.size], '#');
}

// The four names take 2 + 4 + 4 + 2 = 12 bytes and need a 13th for the end. With 12 bytes "e" no
// longer fits, and the result is 11; with 9 bytes "ccc" is cut to "c" and the result is 8. A
// section that exists but has no names gives an empty list, while a missing one gives the default
// as plain text, with its length 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyList,
    testing::Values(ListCase{"AllFit", "S", 16, std::string("a\0bb \0ccc\0e\0\0\0\0\0", 16), 12},
                    ListCase{"LastWholeNameNeedsRoomForTheEnd", "S", 12, std::string("a\0bb \0ccc\0\0\0", 12), 11},
                    ListCase{"CutName", "S", 8, std::string("a\0bb \0\0\0", 8), 7},
                    ListCase{"CutInsideName", "S", 9, std::string("a\0bb \0c\0\0", 9), 8},
                    ListCase{"TinyBuffer", "S", 1, std::string("\0", 1), 0},
                    ListCase{"NoNames", "Empty", 6, std::string("\0\0\0\0\0\0", 6), 0},
                    ListCase{"MissingSectionKeepsDefault", "None", 6, std::string("dflt\0\0", 6), 4}),
    [](const auto &info) { return std::string(info.param.title); });

TEST(ProfileInt, ReadsHexadecimalAndLeadingDecimalDigits) {
  TempDir dir;
  const std::string path = dir.file("test.ini");
  writeFile(path,
            "[N]\nhex=0x1f\nHEX=0X1F\nwrap=0x123456789\nbare=0x\ndec=12abc\nneg=-5\nplus=+5\n"
            "letter=a1\nblank= 7\nbig=4294967301\nempty=\nquoted=\"42\"\n");
  struct Case {
    const char *key;
    uint32_t expected;
  };
  // Values wrap to 32 bits: 0x123456789 keeps 0x23456789, and 4294967301, which is 2^32 + 5, gives
  // 5. Decimal reading stops at the first character that is no digit, so "12abc" is 12, and a
  // sign, letter or blank in front gives 0, not the default. The default 777 is for a missing key
  // or an empty value; quotes are removed before reading, hence 42.
  const Case cases[] = {{"hex", 31},    {"HEX", 31},  {"wrap", 0x23456789}, {"bare", 0},   {"dec", 12},
                        {"neg", 0},     {"plus", 0},  {"letter", 0},       {"blank", 0},  {"big", 5},
                        {"empty", 777}, {"missing", 777}, {"quoted", 42}};
  for (const Case &c : cases)
    EXPECT_EQ(GetPrivateProfileInt("N", c.key, 777, path.c_str()), c.expected) << c.key;
  // The default is handed in as a signed number and comes back unsigned, so -1 arrives as all bits
  // set.
  EXPECT_EQ(GetPrivateProfileInt("N", "missing", -1, path.c_str()), 0xFFFFFFFFu);
}

TEST(DefaultProfile, IsTavIniFoundThroughIniDir) {
  TempDir dir;
  writeFile(dir.file("TAV.INI"), "[S]\nk=v\nn=9\n");
  ScopedEnv iniDir("INIDIR", dir.path().string());
  TempDir elsewhere;
  // The working directory is an empty folder, so TAV.INI can only be found through INIDIR.
  // Declared after the folder, this object is destroyed before it.
  ScopedCwd cwd(elsewhere.path().string());
  char buffer[16];
  EXPECT_EQ(GetProfileString("S", "k", "d", buffer, sizeof buffer), 1u);
  EXPECT_STREQ(buffer, "v");
  EXPECT_EQ(GetProfileInt("S", "n", 0), 9u);
}

// INIopen tries the name first and INIDIR second; GetProfileDirectory the other way round.
TEST(ProfileLocation, IniOpenAndGetProfileDirectoryTryInOppositeOrders) {
  // Both folders hold a both.ini, each with its folder's name as contents, so what is read tells
  // where it was found; only.ini exists in the INIDIR folder alone.
  TempDir here, iniDir;
  writeFile(here.file("both.ini"), "here");
  writeFile(iniDir.file("both.ini"), "inidir");
  writeFile(iniDir.file("only.ini"), "inidir");
  ScopedEnv env("INIDIR", iniDir.path().string() + "/");  // a trailing '/' is not doubled
  ScopedCwd cwd(here.path().string());

  // A writable array with room to spare, because `INIopen` puts the path it found in place of the
  // name.
  char name[260] = "both.ini";
  void *stream = INIopen(name, sizeof name, 0);
  ASSERT_NE(stream, nullptr);
  char first[8] = {};
  // Four bytes are enough to tell "here" from "inid"; the array starts as zeros, so the text is
  // ended.
  EXPECT_EQ(tavRead(stream, first, 4), 4);
  EXPECT_STREQ(first, "here");
  INIclose(stream);
  // Found under the name as given, so the name is not rewritten.
  EXPECT_STREQ(name, "both.ini");

  std::strcpy(name, "only.ini");
  stream = INIopen(name, sizeof name, 0);
  ASSERT_NE(stream, nullptr);
  INIclose(stream);
  // Found only on the second try, through INIDIR, and the caller's name now holds the full path.
  EXPECT_EQ(std::string(name), iniDir.file("only.ini"));
  std::strcpy(name, "only.ini");
  INIclose(INIopen(name, 0, 0));
  EXPECT_STREQ(name, "only.ini");  // capacity 0: the name stays
  std::strcpy(name, "none.ini");
  EXPECT_EQ(INIopen(name, sizeof name, 0), nullptr);
  name[0] = '\0';
  EXPECT_EQ(INIopen(name, sizeof name, 0), nullptr);  // not the INIDIR directory itself
  // A null stream is accepted, so the result of a failed `INIopen` can be passed on unchecked.
  INIclose(nullptr);

  // The function is given no size, so the array must have the size the header names for it. The
  // result is 0 when the profile was found and 1 when not.
  char profile[IMG_PROFILE_PATH_SIZE] = "both.ini";
  EXPECT_EQ(GetProfileDirectory(profile, nullptr), 0);
  // Here INIDIR wins although the working directory has a both.ini too, the reverse of what
  // `INIopen` did above.
  EXPECT_EQ(std::string(profile), iniDir.file("both.ini"));
}

TEST(ProfileLocation, GetProfileDirectoryNamesTheProfileAfterTheModule) {
  TempDir here, iniDir;
  writeFile(here.file("libfilter.ini"), "x");
  ScopedCwd cwd(here.path().string());
  {
    ScopedEnv env("INIDIR", iniDir.path().string());
    char profile[IMG_PROFILE_PATH_SIZE] = "";
    // With an empty name the profile is called after the module: folder dropped, last extension
    // replaced, so "/opt/lib/libfilter.so" gives "libfilter.ini".
    EXPECT_EQ(GetProfileDirectory(profile, "/opt/lib/libfilter.so"), 0);
    EXPECT_STREQ(profile, "libfilter.ini");  // not in INIDIR: the name alone
    char missing[IMG_PROFILE_PATH_SIZE] = "";
    // Only the last extension goes, so "libother.so.2" becomes "libother.so.ini". No such file
    // exists, hence 1, but the name that was tried stays in the buffer.
    EXPECT_EQ(GetProfileDirectory(missing, "/opt/lib/libother.so.2"), 1);
    EXPECT_STREQ(missing, "libother.so.ini");
    char given[IMG_PROFILE_PATH_SIZE] = "libfilter.ini";
    EXPECT_EQ(GetProfileDirectory(given, "/opt/lib/libother.so"), 0);  // a given name wins
    EXPECT_STREQ(given, "libfilter.ini");
  }
  // An INIDIR too long for the name buffer is passed over; the name alone is tried.
  ScopedEnv env("INIDIR", std::string(150, 'd').insert(0, 1, '/'));
  char profile[IMG_PROFILE_PATH_SIZE] = "libfilter.ini";
  EXPECT_EQ(GetProfileDirectory(profile, nullptr), 0);
  EXPECT_STREQ(profile, "libfilter.ini");
  // Unset rather than empty. With no INIDIR, no name and no module there is nothing to search for,
  // and the result is 1.
  ScopedEnv unset("INIDIR", std::nullopt);
  char empty[IMG_PROFILE_PATH_SIZE] = "";
  EXPECT_EQ(GetProfileDirectory(empty, nullptr), 1);
}

}  // namespace
