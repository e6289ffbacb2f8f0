// The shared libraries export exactly the names on their lists, and no C++ symbol.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

namespace {

// Reads one name per line and skips blank lines. A file that cannot be opened gives an empty set,
// which the test rejects before comparing.
std::set<std::string> listedNames(const std::string &path) {
  std::set<std::string> names;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) names.insert(line);
  return names;
}

// Names of the defined dynamic symbols, as `nm -D --defined-only` prints them.
std::set<std::string> exportedNames(const std::string &library) {
  std::set<std::string> names;
  const std::string command = "nm -D --defined-only '" + library + "'";
  // pclose is the deleter, so the pipe is closed on every way out; unique_ptr does not call it for
  // a null pipe.
  std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return names;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe.get()) != nullptr) {
    std::istringstream fields(line);
    std::string value, type, name;
    // A defined symbol's line has three fields: value, type and name. Lines with fewer are
    // skipped.
    if (!(fields >> value >> type >> name)) continue;
    // Cuts a version suffix, so "name@@V1" becomes "name". Without an '@', find gives npos and
    // substr keeps the whole name.
    names.insert(name.substr(0, name.find('@')));
  }
  return names;
}

struct LibraryExports {
  const char *library;
  const char *listFile;
};

class ExportedSymbols : public testing::TestWithParam<LibraryExports> {};

TEST_P(ExportedSymbols, EqualTheList) {
  const std::string library = std::string(IMG_BUILD_LIB_DIR) + "/" + GetParam().library;
  const auto expected = listedNames(GetParam().listFile);
  const auto exported = exportedNames(library);
  // With an empty list and no output from nm, both loops below would have nothing to check and the
  // test would pass.
  ASSERT_FALSE(expected.empty());
  for (const auto &name : exported) {
    EXPECT_TRUE(expected.count(name)) << library << " exports an unlisted name: " << name;
    // "_Z" starts mangled C++ names. Searching backwards from position 0 matches only at the
    // start, and a listed name is checked too.
    EXPECT_NE(name.rfind("_Z", 0), 0u) << "C++ symbol leaks: " << name;
  }
  // The opposite direction, which also fails when nm yielded nothing.
  for (const auto &name : expected) EXPECT_TRUE(exported.count(name)) << library << " lacks " << name;
}

INSTANTIATE_TEST_SUITE_P(Libraries, ExportedSymbols,
                         testing::Values(LibraryExports{"libim_gem2.so", IMG_FILTER_EXPORTS_FILE},
                                         LibraryExports{"libhostutil.so", IMG_HOSTUTIL_EXPORTS_FILE},
                                         LibraryExports{"libqv_unx2.so", IMG_QV_EXPORTS_FILE},
                                         LibraryExports{"libqv_unx2_cairo.so", IMG_QV_CAIRO_EXPORTS_FILE}),
                         [](const auto &info) {
                           // Test names may hold only letters, digits and underscores, so "lib"
                           // and the extension go: in "libqv_unx2_cairo.so" the dot is at 16, and
                           // 13 characters from index 3 give "qv_unx2_cairo".
                           std::string name = info.param.library;
                           return name.substr(3, name.find('.') - 3);
                         });

std::string dynamicSection(const std::string &name) {
  const std::string command = "readelf -d '" + std::string(IMG_BUILD_LIB_DIR) + "/" + name + "'";
  std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(command.c_str(), "r"), pclose);
  std::string dynamic;
  if (!pipe) return dynamic;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe.get()) != nullptr) dynamic += line;
  return dynamic;
}

TEST(SharedObject, HasItsSonameAndFindsItsNeighbours) {
  const std::string dynamic = dynamicSection("libim_gem2.so");
  EXPECT_NE(dynamic.find("Library soname: [libim_gem2.so]"), std::string::npos) << dynamic;
  // The loader replaces $ORIGIN with the library's own directory, so its neighbours are found
  // wherever that directory lies.
  EXPECT_NE(dynamic.find("Library runpath: [$ORIGIN]"), std::string::npos) << dynamic;
  EXPECT_NE(dynamic.find("[libhostutil.so]"), std::string::npos) << dynamic;
}

TEST(SharedObject, DriverLibraryHasItsSonameAndNeedsNoFilter) {
  const std::string dynamic = dynamicSection("libqv_unx2.so");
  EXPECT_NE(dynamic.find("Library soname: [libqv_unx2.so]"), std::string::npos) << dynamic;
  EXPECT_NE(dynamic.find("Library runpath: [$ORIGIN]"), std::string::npos) << dynamic;
  // Absence checks also hold for empty text; the soname check above fails if readelf printed
  // nothing.
  EXPECT_EQ(dynamic.find("[libim_gem2.so]"), std::string::npos) << dynamic;
  // The graphics libraries come in with the cairo devices' module only, when one is opened.
  EXPECT_EQ(dynamic.find("[libcairo.so"), std::string::npos) << dynamic;
  const std::string module = dynamicSection("libqv_unx2_cairo.so");
  EXPECT_NE(module.find("Library runpath: [$ORIGIN]"), std::string::npos) << module;
  EXPECT_NE(module.find("[libcairo.so.2]"), std::string::npos) << module;
}

}  // namespace
