/*
 * Pins down the exact text the SVG writer produces for numbers, colours and code page 1004
 * strings, using tables of inputs and expected output.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "devices/svg/svg_markup.h"

namespace img::svg {
namespace {

TEST(SvgMarkup, WritesNumbersInTheirShortestFixedForm) {
  struct Case {
    double value;
    const char *text;
  };
  // Values are rounded to two decimals and trailing zeros dropped: 0.125 gives 0.13, 2.999 gives
  // 3. Anything that rounds to zero loses its minus sign, large values get no exponent, and NaN
  // and infinity become 0.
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

TEST(SvgMarkup, WritesColoursAsLowerCaseHex) {
  EXPECT_EQ(colorText({255, 0, 171}), "#ff00ab");
  // Each channel keeps its leading zero: 9 is written as 09.
  EXPECT_EQ(colorText({0, 16, 9}), "#001009");
}

TEST(SvgMarkup, ConvertsCodePage1004ToEscapedUtf8) {
  struct Case {
    const char *chars;
    const char *xml;
  };
  // Each of the five bytes in the third case becomes U+FFFD (EF BF BD); tab, 0x01 and 0x7F each
  // become a space.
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
