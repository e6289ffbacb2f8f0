/*
 * Checks the text the SVG writer produces for numbers, colours and code page 1004 characters.
 * Numbers are tested twice: against a table of literal results, and by comparing appendNumber with
 * plainNumber, a plain reference built on the standard library, over edge cases, ties and random
 * values at each precision from 0 to 6.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "devices/svg/svg_markup.h"

namespace img::svg {
namespace {

// These cases fix the default precision at two decimals: the tie 0.125 goes away from zero to
// 0.13, and -0.004 becomes 0 without a sign.
TEST(SvgMarkup, WritesNumbersInTheirShortestFixedForm) {
  struct Case {
    double value;
    const char *text;
  };
  const Case cases[] = {
      {0, "0"},          {-0.0, "0"},         {-0.001, "0"},   {12, "12"},     {-32768, "-32768"},
      {1.5, "1.5"},      {0.125, "0.13"},     {2.999, "3"},    {-7.25, "-7.25"}, {1e9, "1000000000"},
      {-1.999, "-2"},    {-0.004, "0"},       {999999999999999, "999999999999999"},
      {1e15, "1000000000000000"}, {-1e20, "-100000000000000000000"}, {-0.05, "-0.05"},
      {0.1 + 0.2, "0.3"},         {4503599627370.49, "4503599627370.49"},
      {std::numeric_limits<double>::quiet_NaN(), "0"}, {std::numeric_limits<double>::infinity(), "0"},
  };
  for (const Case &c : cases) EXPECT_EQ(number(c.value), c.text) << c.value;
}

// What a number's text means: the value rounded half away from zero to `decimals` places,
// in fixed notation without trailing zeros, never "-0", and "0" for what cannot be written.
std::string plainNumber(double value, int decimals) {
  if (!std::isfinite(value)) return "0";
  const double scale = std::pow(10.0, decimals);
  // For 0.125 at two decimals this is round(12.5) / 100 = 0.13.
  double rounded = std::round(value * scale) / scale;
  // Negative zero compares equal to 0, so this drops its sign before to_chars could write it.
  if (rounded == 0) rounded = 0;
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, decimals);
  // The buffer size is part of the expected result: 1e70 needs 71 digits, does not fit in 64
  // characters and is expected as "0".
  if (ec != std::errc{}) return "0";
  std::string text(buffer, end);
  // Zeros are stripped only from a fraction; without this check 100 at 0 decimals would become 1.
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  return text;
}

// If appendNumber replaced the string instead of extending it, dropping the first character would
// turn "1.5" into ".5" and the comparison would fail.
std::string numberWith(double value, int decimals) {
  std::string out = "x";  // appended to what is there
  appendNumber(out, value, decimals);
  return out.substr(1);
}

TEST(SvgMarkup, WritesEveryNumberAsItsRoundedFixedForm) {
  // Ties, their neighbours, the ends of the exact integer range, signs and non-finite values.
  std::vector<double> values = {0.0, -0.0, 0.5, -0.5, 2.5, -2.5, 0.005, 0.015, -0.015, 0.125, 1.0005,
                                0.49999999999999994, 0x1p52, -0x1p52, 0x1p52 - 0.5, 0x1p52 / 1e6,
                                0x1p53, 1e15, -1e20, 1e70, std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::denorm_min(),
                                std::numeric_limits<double>::quiet_NaN(),
                                -std::numeric_limits<double>::infinity()};
  // The count is taken before the loop because the body appends to the same vector; testing
  // against the growing size would never end.
  for (size_t i = 0, n = values.size(); i < n; ++i)
    for (double toward : {1e308, -1e308}) values.push_back(std::nextafter(values[i], toward));
  // The formulas aim at ties: (k + 0.5) / 100 lies at or next to one for two decimals, (k + 0.5) /
  // 1e6 for six, and k / 16 is exact in binary, so k = 2 gives the true tie 0.125.
  for (int k = -3000; k <= 3000; ++k)
    for (double v : {(k + 0.5) / 100, (k + 0.5) / 1e6, k / 3.0, k * 1.1, k / 16.0, k * 1e11 + 0.5})
      values.push_back(v);
  // The fixed seed repeats the same values on each run; the exponents spread them from tiny to
  // about 1e40.
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> unit(-1, 1);
  std::uniform_int_distribution<int> exponent(-12, 40);
  for (int i = 0; i < 20000; ++i) values.push_back(unit(random) * std::pow(10.0, exponent(random)));
  for (double value : values)
    for (int decimals = 0; decimals <= 6; ++decimals)
      ASSERT_EQ(numberWith(value, decimals), plainNumber(value, decimals)) << value << " to " << decimals;
  // Decimals outside 0 to 6 are taken as the nearest end.
  EXPECT_EQ(numberWith(1.23456789, 9), "1.234568");
  // -2 decimals are taken as 0, and the tie -1.5 then goes away from zero.
  EXPECT_EQ(numberWith(-1.5, -2), "-2");
  EXPECT_EQ(numberWith(-0.0000004, 6), "0");
  // Half a unit of the sixth decimal rounds to a whole one and keeps its sign, while the smaller
  // value above loses it.
  EXPECT_EQ(numberWith(-0.0000005, 6), "-0.000001");
}

TEST(SvgMarkup, WritesColoursAsLowerCaseHex) {
  // 171 is 10 * 16 + 11, hence `ab`; the second colour checks that 9 is padded to `09`.
  EXPECT_EQ(colorText({255, 0, 171}), "#ff00ab");
  EXPECT_EQ(colorText({0, 16, 9}), "#001009");
}

TEST(SvgMarkup, ConvertsCodePage1004ToEscapedUtf8) {
  struct Case {
    const char *chars;
    const char *xml;
  };
  // Byte E9 becomes the two UTF-8 bytes C3 A9. The five bytes without a character each give the
  // replacement character EF BF BD, and each control character gives one space, so the text keeps
  // its character count.
  const Case cases[] = {
      {"Caf\xe9", "Caf\xc3\xa9"},                          // Latin-1 upper half
      {"\x80 \x99 \x9f", "\xe2\x82\xac \xe2\x84\xa2 \xc5\xb8"},  // euro, trade mark, Y diaeresis
      {"\x81\x8d\x8f\x90\x9d", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
      {"a<b & \"c\">", "a&lt;b &amp; &quot;c&quot;&gt;"},
      {"tab\there\x01\x7f", "tab here  "},              // no control characters in XML
      {"\xff\xa0", "\xc3\xbf\xc2\xa0"},
  };
  for (const Case &c : cases) {
    std::string out;
    appendCodePage1004(out, c.chars);
    EXPECT_EQ(out, c.xml) << c.chars;
  }
}

}  // namespace
}  // namespace img::svg
