// The pictures' names gemconv gives a batch: the same as std::filesystem makes of each path,
// for plain paths and for the odd ones alike.
#include "output_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using gemconv::collisionKey;
using gemconv::pictureName;

// Checks gemconv's own path handling against `std::filesystem` as the reference. One table of
// paths serves twice: as inputs whose pictures are to be named, and as outputs whose collision
// keys are to be formed. Each path is crossed with several folders, so the odd spellings of both
// sides meet.
const char *const kPaths[] = {
    "a.gem",  "dir/a.gem", "/abs/dir/a.gem", "a",        ".hidden",   "..gem",      "a.b.gem",  "dir/.gem",
    "a.",     "dir//a.gem", "dir/",          "dir/.",    "dir/..",    ".",          "..",       "/",
    "/a.gem", "./a.gem",   "../a.gem",       "x/./y.gem", "x/../y.gem", "x/y/..", "//net/a.gem", "",
};

TEST(OutputNames, PictureNamesAreWhatTheFilesystemLibraryMakes) {
  for (const char *input : kPaths)
    for (const char *folder : {"", "out", "out/", "/", "/abs/out", "o//p"})
      for (const bool hasFolder : {false, true}) {
        // Odd names follow the library's rules: ".hidden" has no extension and becomes
        // ".hidden.svg", "." becomes "..svg", and "dir/" has an empty file name and ends as
        // "dir/.svg".
        fs::path name = fs::path(input).filename();
        name.replace_extension(".svg");
        // An empty folder is not the same as no folder: "dir/a.gem" gives "a.svg" with the first
        // and "dir/a.svg" with the second.
        const std::string expected =
            (hasFolder ? fs::path(folder) / name : fs::path(input).parent_path() / name).string();
        EXPECT_EQ(pictureName(input, hasFolder, folder, ".svg"), expected)
            << "input '" << input << "', folder '" << folder << "' " << hasFolder;
      }
}

TEST(OutputNames, CollisionKeysAreTheAbsoluteNormalForm) {
  for (const char *here : {"/home/u", "/", "/home/u/", ""})
    for (const char *output : kPaths) {
      const fs::path path(output);
      // The normal form is made from the text alone, without following links: "../a.gem" seen from
      // "/home/u" gives "/home/a.gem".
      const std::string expected = (path.is_absolute() ? path : fs::path(here) / path).lexically_normal().string();
      EXPECT_EQ(collisionKey(here, output), expected) << "here '" << here << "', output '" << output << "'";
    }
}

}  // namespace
