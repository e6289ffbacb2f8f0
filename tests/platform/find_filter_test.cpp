// The filter search with real files in temporary folders.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "im_gem2/sharedlib.h"
#include "support/environment.h"
#include "support/temp_dir.h"

namespace {

using img::test::ScopedCwd;
using img::test::ScopedEnv;
using img::test::TempDir;
using FindFilterFunction = int (*)(char *, int16_t);

// A name nothing else on the machine carries, so only the files a test lays count.
const std::string kName = "libimg-search-probe.so";

// The function's return value together with the text it left in the buffer, which on failure must
// still be the name.
struct SearchResult {
  int found;
  std::string buffer;
};

// Runs one search in a buffer with 8 extra bytes of '#' behind the stated capacity and checks that
// they are untouched and that the result is terminated within the capacity. The name and its
// terminator must fit in capacity + 8 bytes.
SearchResult search(FindFilterFunction find, const std::string &name, int16_t capacity) {
  std::vector<char> buffer(static_cast<size_t>(capacity) + 8, '#');
  std::memcpy(buffer.data(), name.c_str(), name.size() + 1);
  const int found = find(buffer.data(), capacity);
  for (size_t i = static_cast<size_t>(capacity); i < buffer.size(); ++i)
    EXPECT_EQ(buffer[i], '#') << "written past the capacity at " << i;
  EXPECT_NE(std::memchr(buffer.data(), 0, static_cast<size_t>(capacity)), nullptr) << "unterminated";
  return {found, buffer.data()};
}

// The content "x" is no shared library: the search only has to find the file, not load it.
void lay(const std::filesystem::path &directory) {
  std::filesystem::create_directories(directory);
  img::test::writeFile((directory / kName).string(), "x");
}

// A copy of the library loaded from a folder of the test's: its own directory is known.
class CopiedLibrary {
 public:
  // Loading a copy at another path gives a second instance of the library beside the one linked
  // into this program, with its own idea of where it lies. The folder must not hold a copy yet, as
  // copy_file refuses to overwrite.
  explicit CopiedLibrary(const std::filesystem::path &directory) {
    std::filesystem::create_directories(directory);
    const auto copy = directory / "libim_gem2.so";
    std::filesystem::copy_file(std::string(IMG_BUILD_LIB_DIR) + "/libim_gem2.so", copy);
    handle_ = dlopen(copy.c_str(), RTLD_NOW | RTLD_GLOBAL);
    // Looked up through the handle, so the function comes from the copy. It stays null when
    // loading fails, which the test must check before using it.
    if (handle_ != nullptr) find_ = reinterpret_cast<FindFilterFunction>(dlsym(handle_, "FindFilter"));
  }
  // Unloads the copy, so the pointer from find() must not be used after this object is gone.
  ~CopiedLibrary() {
    if (handle_ != nullptr) dlclose(handle_);
  }
  FindFilterFunction find() const { return find_; }

 private:
  void *handle_ = nullptr;
  FindFilterFunction find_ = nullptr;
};

TEST(FindFilter, LooksNextToTheSearchingLibraryFirst) {
  TempDir dir;
  // The two folder names differ much in length on purpose: some capacities then hold the path in
  // the short folder but not the one in the long folder.
  const auto own = dir.path() / "own-directory-of-the-library";
  const auto listed = dir.path() / "l";
  CopiedLibrary library(own);
  ASSERT_NE(library.find(), nullptr) << dlerror();
  // Makes sure that the copy's function is tested and not the one linked into this program.
  ASSERT_NE(library.find(), &FindFilter);
  lay(own);
  lay(listed);
  ScopedEnv libraryPath("LD_LIBRARY_PATH", listed.string());

  const std::string ownPath = (own / kName).string();
  const std::string listedPath = (listed / kName).string();
  EXPECT_EQ(search(library.find(), kName, 260).buffer, ownPath);
  // A path that does not fit is passed over, never cut; the next candidate that fits wins.
  const auto fitsListedOnly = static_cast<int16_t>(listedPath.size() + 1);
  ASSERT_LT(fitsListedOnly, static_cast<int16_t>(ownPath.size() + 1));
  EXPECT_EQ(search(library.find(), kName, fitsListedOnly).buffer, listedPath);
  // One byte less leaves no room for the terminator of the shorter path either. No candidate fits,
  // so the search reports 0 and leaves the name as it was.
  const SearchResult none = search(library.find(), kName, static_cast<int16_t>(listedPath.size()));
  EXPECT_EQ(none.found, 0);
  EXPECT_EQ(none.buffer, kName);
  // The library linked into this program has a directory of its own, without the file.
  EXPECT_EQ(search(FindFilter, kName, 260).buffer, listedPath);
}

// One arrangement of variables and files, with the place where the search must end.
struct OrderCase {
  const char *title;
  const char *libraryPath;  // folders a, b, p and c stand for temporary folders; null: unset
  const char *path;
  std::vector<const char *> holders;  // folders holding the file; "." is the working folder
  const char *expected;               // relative to the temporary folder; null: not found
};

void PrintTo(const OrderCase &c, std::ostream *out) { *out << c.title; }

class SearchOrder : public testing::TestWithParam<OrderCase> {};

// Replaces each lower-case letter with the path of the temporary folder of that name and copies
// the rest, so "a::b" keeps its empty element between the two paths. Folder names must therefore
// be single letters, and the list must not be null.
std::string expand(const char *list, const TempDir &dir) {
  std::string out;
  for (const char *c = list; *c != '\0'; ++c) {
    if (*c >= 'a' && *c <= 'z') out += dir.file(std::string(1, *c));
    else out += *c;
  }
  return out;
}

TEST_P(SearchOrder, FollowsLibraryPathThenPathThenTheWorkingFolder) {
  const OrderCase &c = GetParam();
  TempDir dir;
  // Folder w becomes the working folder and appears in none of the lists, so a file there can only
  // be found by the last step.
  for (const char *folder : {"a", "b", "p", "w"}) std::filesystem::create_directories(dir.file(folder));
  for (const char *holder : c.holders) lay(std::string(holder) == "." ? dir.file("w") : dir.file(holder));
  // A null entry removes the variable while "" sets it to nothing. The two differ, because an
  // unset variable is replaced by a default folder.
  ScopedEnv libraryPath("LD_LIBRARY_PATH", c.libraryPath ? std::optional(expand(c.libraryPath, dir)) : std::nullopt);
  ScopedEnv path("PATH", c.path ? std::optional(expand(c.path, dir)) : std::nullopt);
  ScopedCwd cwd(dir.file("w"));
  const SearchResult result = search(FindFilter, kName, 260);
  if (c.expected == nullptr) {
    EXPECT_EQ(result.found, 0);
    EXPECT_EQ(result.buffer, kName);
  } else {
    EXPECT_EQ(result.found, 1);
    // An expected path starting with a dot is relative to the working folder and compared as it
    // stands; the others get the temporary folder put in front.
    const std::string expected = c.expected[0] == '.' ? c.expected : dir.file(c.expected);
    EXPECT_EQ(result.buffer, expected);
  }
}

// The table keeps only pointers into these strings, so they must outlive it and cannot be
// temporaries. They stand after kName because the globals of a file are initialised in order.
const std::string kInB = "b/" + kName;
const std::string kInA = "a/" + kName;
const std::string kInP = "p/" + kName;
const std::string kHere = "./" + kName;

// FirstLibraryFolderWins lays the file in all four places, so only the order decides.
// EmptyVariables shows that empty elements are skipped and the working folder is still searched.
INSTANTIATE_TEST_SUITE_P(
    Cases, SearchOrder,
    testing::Values(OrderCase{"SecondLibraryFolder", "a:b", "p", {"b"}, kInB.c_str()},
                    OrderCase{"EmptyElementSkipped", "a::b", "p", {"b"}, kInB.c_str()},
                    OrderCase{"FirstLibraryFolderWins", "a:b", "p", {"a", "b", "p", "."}, kInA.c_str()},
                    OrderCase{"PathAfterLibraryPath", "a", "b:p", {"p", "."}, kInP.c_str()},
                    OrderCase{"WorkingFolderLast", "a", "p", {"."}, kHere.c_str()},
                    OrderCase{"EmptyVariables", "", "", {"."}, kHere.c_str()},
                    OrderCase{"NowhereLeavesTheName", "a", "p", {}, nullptr}),
    [](const auto &info) { return std::string(info.param.title); });

TEST(FindFilter, SearchesTheDefaultsWhenTheVariablesAreUnset) {
  TempDir empty;
  {
    // One variable is unset at a time while the other leads to an empty folder, so the hit can
    // only come from the default: /bin for PATH, then /usr/lib for LD_LIBRARY_PATH.
    ScopedEnv libraryPath("LD_LIBRARY_PATH", empty.path().string());
    ScopedEnv path("PATH", std::nullopt);
    EXPECT_EQ(search(FindFilter, "sh", 260).buffer, "/bin/sh");
  }
  if (!std::filesystem::exists("/usr/lib/os-release")) GTEST_SKIP() << "no /usr/lib/os-release";
  ScopedEnv libraryPath("LD_LIBRARY_PATH", std::nullopt);
  ScopedEnv path("PATH", empty.path().string());
  EXPECT_EQ(search(FindFilter, "os-release", 260).buffer, "/usr/lib/os-release");
}

TEST(FindFilter, RefusesBuffersWithoutRoomOrName) {
  // Seven letters and a terminator fill the 8 bytes, so a capacity of 7 ends just before the
  // terminator. Every refusal must leave the text unchanged.
  char buffer[8] = "abcdefg";
  EXPECT_EQ(FindFilter(buffer, 0), 0);
  EXPECT_EQ(FindFilter(buffer, -5), 0);
  EXPECT_EQ(FindFilter(buffer, 7), 0);  // no terminator within the capacity
  EXPECT_STREQ(buffer, "abcdefg");
  EXPECT_EQ(FindFilter(nullptr, 260), 0);
}

TEST(TokenizePath, JoinsTheVariablesWithTheWorkingFolder) {
  struct Case {
    std::optional<std::string> libraryPath, path;
    const char *expected;
  };
  // The list is the library path, the path and ".", joined by colons. Unset variables give their
  // defaults, while two empty ones leave just the separators: "" + ":" + "" + ":" + "." is "::.".
  const Case cases[] = {{std::nullopt, std::nullopt, "/usr/lib:/bin:."},
                        {"/x:/y", "/p", "/x:/y:/p:."},
                        {"", "", "::."}};
  for (const Case &c : cases) {
    ScopedEnv libraryPath("LD_LIBRARY_PATH", c.libraryPath);
    ScopedEnv path("PATH", c.path);
    // The caller owns the list and gives it back through FreePathMem, which also accepts null.
    char *list = TokenizePath();
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list, c.expected);
    FreePathMem(list);
  }
  FreePathMem(nullptr);
}

TEST(NextPathToken, PointsPastTheTerminator) {
  // The array holds two strings in a row. The first has 2 letters and a terminator, so the next
  // token starts at offset 3.
  char text[] = "ab\0cd";
  EXPECT_EQ(NextPathToken(text), text + 3);
  EXPECT_STREQ(NextPathToken(text), "cd");
}

}  // namespace
