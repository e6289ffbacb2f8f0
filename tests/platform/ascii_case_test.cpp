/*
 * Pins down the platform layer's replacements for old C library functions: in-place case folding,
 * comparison without case, and dabs. Folding touches ASCII letters only, and comparisons return
 * the difference of the first differing characters after folding to upper case, not just a sign.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "im_gem2/platform.h"

namespace {

TEST(AsciiCase, FoldsOnlyAsciiLetters) {
  // '{' follows 'z' directly, and E9 and C9 differ by the same bit as a small and a capital
  // letter, so folding by too wide a range would change them.
  char text[] = "a1z{\xe9\xc9Mm";
  EXPECT_EQ(strupr(text), text);
  EXPECT_STREQ(text, "A1Z{\xe9\xc9MM");
  EXPECT_EQ(strlwr(text), text);
  EXPECT_STREQ(text, "a1z{\xe9\xc9mm");
  char other[] = "ABC@[\x80";
  EXPECT_STREQ(strlower(other), "abc@[\x80");
}

struct Comparison {
  const char *a;
  const char *b;
  int n;  // -1: stricmp
  int expected;
};

class CaseInsensitiveComparison : public testing::TestWithParam<Comparison> {};

TEST_P(CaseInsensitiveComparison, GivesTheFoldedSignedDifference) {
  const Comparison &c = GetParam();
  const int result = c.n < 0 ? stricmp(c.a, c.b) : strnicmp(c.a, c.b, c.n);
  if (c.expected == -1000)
    EXPECT_LT(result, 0);
  else
    EXPECT_EQ(result, c.expected);
}

// A string that ends early is compared through its zero terminator: "ab" against "a" gives 'B' - 0
// = 66. With n = 3 the fourth letters do not count; with n = 4 they give 'X' - 'Y' = -1.
INSTANTIATE_TEST_SUITE_P(
    Table, CaseInsensitiveComparison,
    testing::Values(Comparison{"abc", "ABD", -1, 'C' - 'D'}, Comparison{"Key", "KEY", -1, 0},
                    Comparison{"ab", "a", -1, 66}, Comparison{"a", "ab", -1, -66},
                    Comparison{"", "", -1, 0},
                    Comparison{"\xe9", "A", -1, -23 - 65},  // 0xE9 is -23: below every letter
                    Comparison{"[", "a", -1, '[' - 'A'},    // '[' sorts after the folded 'A'
                    Comparison{"abcX", "ABCy", 3, 0}, Comparison{"abcX", "ABCy", 4, -1},
                    Comparison{"abc", "abd", 0, 0}, Comparison{"ab", "AB", 10, 0},
                    Comparison{"ab", "abc", 10, -'C'}));

// Only values greater than zero pass unchanged. 0.0 is not, so it becomes -0.0, and -0.0 becomes
// 0.0. A NaN fails every comparison, so its sign is flipped too.
TEST(Dabs, FlipsTheSignBitOfEverythingNotPositive) {
  EXPECT_EQ(dabs(-2.5), 2.5);
  EXPECT_EQ(dabs(3.0), 3.0);
  EXPECT_TRUE(std::signbit(dabs(0.0)));
  EXPECT_FALSE(std::signbit(dabs(-0.0)));
  EXPECT_TRUE(std::signbit(dabs(std::nan(""))));
  EXPECT_FALSE(std::signbit(dabs(-std::nan(""))));
}

}  // namespace
