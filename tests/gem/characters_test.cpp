// GEM characters to code page 1004, as the exported translation does it in place.
#include <gtest/gtest.h>

#include <string>

#include "im_gem2/gem.h"

namespace {

std::string translated(std::string text, int32_t count) {
  gem_char_translate(text.data(), count);
  return text;
}

TEST(Characters, MapControlsToBlanksAndHighCodesThroughTheTable) {
  EXPECT_EQ(translated("\t", 1), " ");
  EXPECT_EQ(translated("A~", 2), "A~");
  EXPECT_EQ(translated("\x81\xe1\xc8\x7f\x9f", 5), "\xfc\xdf \xa0\x66");
  EXPECT_EQ(translated("\xff\xf1", 2), "\xa0\xb1");
}

TEST(Characters, DegreeAndMicroSignsKeepTheirCharacters) {
  // 248 and 230 have their own characters; their neighbours stay blanks.
  EXPECT_EQ(translated("\xf8\xe6", 2), "\xb0\xb5");
  EXPECT_EQ(translated("\xf7\xf9\xe5\xe7", 4), "\xa0\xa0\xa0\xa0");
}

TEST(Characters, TranslateExactlyTheCountTakenAs16Bits) {
  EXPECT_EQ(translated("\x81\x81", 1), "\xfc\x81");
  EXPECT_EQ(translated("\x81", 0), "\x81");
  EXPECT_EQ(translated("\x81", 65536), "\x81");  // the low 16 bits: 0
  EXPECT_EQ(translated("\x81\x81", 65537), "\xfc\x81");
}

}  // namespace
