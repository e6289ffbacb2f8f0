// The text rules of profile lines, and the block reader against the stream library's own
// line reader.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "im_gem2/platform.h"
#include "im_gem2/tavio.h"
#include "platform/profile_lines.h"
#include "platform/profile_text.h"
#include "support/temp_dir.h"

namespace {

using img::platform::CleanProfileLine;
using img::platform::TrimProfileText;

// The text is taken by value because cleaning needs writable characters; the result becomes a
// string of its own before the local text goes away.
std::string cleaned(std::string text, int32_t flags) {
  text.push_back('\0');
  return CleanProfileLine(text.data(), flags);
}

std::string trimmed(std::string text, char c) {
  text.push_back('\0');
  return TrimProfileText(text.data(), c);
}

TEST(CleanProfileLine, FollowsItsPassesInOrder) {
  struct Case {
    const char *text;
    int32_t flags;
    const char *expected;
  };
  // Flag bit 1 keeps brackets and bit 4 keeps quotes, so 5 keeps both as key lines need, while 0
  // strips them as headers need. Comments, line endings and outer blanks go in either case. The
  // order shows in "\r" between two quotes: once the CR is removed the quotes are neighbours and
  // count as a doubled quote, leaving one.
  const Case cases[] = {
      {"[My \"Sect\"]", 0, "My Sect"},
      {"[a\"\"b]", 0, "a\"b"},           // a doubled quote is one literal quote
      {"\"\"\"", 0, "\""},               // then a lone one goes
      {"\"\r\"x", 0, "\"x"},             // quotes meet once the CR is gone
      {"\"[\"", 0, ""},                  // lone quotes, then the bracket
      {"  [S]  ; note", 0, "S"},
      {";[S]", 0, ""},
      {" ;x", 0, ""},
      {"name=\"a\"\"b\" ; c", 5, "name=\"a\"\"b\""},
      {"k=[v]\r\n", 5, "k=[v]"},
      {"k=[v]", 1, "k=[v]"},
      {"k=\"v\"", 4, "k=\"v\""},
      {"   ", 0, ""},
  };
  for (const Case &c : cases) EXPECT_EQ(cleaned(c.text, c.flags), c.expected) << c.text;
}

TEST(TrimProfileText, KeepsTheFirstRemainingCharacter) {
  struct Case {
    const char *text;
    char c;
    const char *expected;
  };
  // Quotes lose at most one at each end, other characters the whole run. The trailing pass never
  // removes the first character left by the leading pass, so two quotes end as one.
  const Case cases[] = {{"  a b  ", ' ', "a b"}, {"\"\"x\"\"", '"', "\"x\""}, {"\"\"", '"', "\""},
                        {"\"", '"', ""},        {"xx", 'x', ""},            {"", ' ', ""}};
  for (const Case &c : cases) EXPECT_EQ(trimmed(c.text, c.c), c.expected) << c.text;
}

// Random texts over the characters the rules treat specially.
std::vector<std::string> randomTexts(size_t count, size_t maxLength) {
  // A braced list has no terminating zero, so sizeof gives exactly the number of characters to
  // choose from.
  static constexpr char kAlphabet[] = {'a', 'S', 's', ' ', '"', '[', ']', ';', '\r', '\n', '='};
  // The fixed seed repeats the same texts on each run, so a failure can be reproduced.
  std::mt19937 random(1234);
  std::vector<std::string> texts;
  for (size_t i = 0; i < count; ++i) {
    std::string text(random() % (maxLength + 1), ' ');
    for (char &c : text) c = kAlphabet[random() % sizeof kAlphabet];
    texts.push_back(text);
  }
  return texts;
}

TEST(CleanedHeaderEquals, AgreesWithCleaningAndComparing) {
  // Some names contain a quote, which a cleaned header can also hold when its text had a doubled
  // one.
  const char *wanted[] = {"S", "s", "aS", "S s", "\"S", "a\"S"};
  for (const std::string &text : randomTexts(20000, 8)) {
    const std::string clean = cleaned(text, img::platform::kCleanHeader);
    for (const char *w : wanted) {
      // A header that cleans to nothing matches no name; otherwise case is ignored.
      const bool expected = !clean.empty() && stricmp(clean.c_str(), w) == 0;
      EXPECT_EQ(img::platform::cleanedHeaderEquals(text.c_str(), w), expected) << '"' << text << "\" " << w;
    }
  }
}

// The pieces tavReadLine gives with a maximum of 255, the characters of a final -1 included.
std::vector<std::string> piecesByTavReadLine(const std::string &path) {
  std::vector<std::string> pieces;
  // tavOpen takes a writable name, so it gets a copy.
  std::string name = path;
  void *stream = tavOpen(name.data(), nullptr, TAV_OPEN_READ);
  char buffer[img::platform::kProfilePieceLength + 1];
  for (;;) {
    const int32_t got = tavReadLine(stream, buffer, img::platform::kProfilePieceLength);
    if (got < 0) {
      // A last line without an ending arrives with a negative result and therefore without a
      // length. It is measured up to its first zero byte, so the final "c\0d" counts as "c", and
      // the block reader has to agree.
      if (buffer[0] != '\0') pieces.emplace_back(buffer);
      break;
    }
    pieces.emplace_back(buffer, static_cast<size_t>(got));
  }
  tavClose(stream);
  return pieces;
}

std::vector<std::string> piecesByReader(const std::string &path) {
  std::vector<std::string> pieces;
  std::string name = path;
  void *stream = tavOpen(name.data(), nullptr, TAV_OPEN_READ);
  // The reader works on a stream that is opened and closed around it, and takes no more pieces
  // once the stream is closed.
  img::platform::ProfileLineReader reader(stream);
  while (reader.nextPiece()) pieces.emplace_back(reader.piece(), reader.pieceLength());
  tavClose(stream);
  return pieces;
}

TEST(ProfileLineReader, GivesThePiecesOfTavReadLine) {
  img::test::TempDir dir;
  const std::string path = dir.file("lines");
  std::mt19937 random(99);
  // The lengths sit at the edges of a 255-character piece: 255 with and without an ending, and 511
  // as two full pieces and one character.
  std::vector<std::string> inputs = {"", "\r", "\n", "a", "a\r", "a\r\n", "\r\r\n", std::string(255, 'x'),
                                     std::string(255, 'x') + "\n", std::string(255, 'x') + "\r",
                                     std::string(511, 'y') + "\r\nz", std::string("a\0b\nc\0d", 7)};
  // Long random texts cross the reader's block boundaries at every kind of byte.
  for (int i = 0; i < 40; ++i) {
    std::string text(10000 + random() % 20000, 'x');
    for (char &c : text) {
      // About 3 in 100 bytes are CR, 3 are LF and 1 is zero, so lines are mostly short; the run of
      // L added below supplies the long ones.
      const unsigned r = random() % 100;
      c = r < 3 ? '\r' : r < 6 ? '\n' : r < 7 ? '\0' : static_cast<char>('a' + r % 26);
    }
    if (i % 3 == 0) text.append(300 + random() % 300, 'L');  // long lines too
    inputs.push_back(text);
  }
  for (const std::string &input : inputs) {
    img::test::writeFile(path, input);
    EXPECT_EQ(piecesByReader(path), piecesByTavReadLine(path)) << "input of " << input.size() << " bytes";
  }
}

TEST(ProfileLineReader, JoinsPiecesIntoWholeLines) {
  img::test::TempDir dir;
  const std::string path = dir.file("lines");
  const std::string longLine(600, 'q');
  // The 600 characters arrive as pieces of 255, 255 and 90 and must be joined. The line of exactly
  // 255 must not leave an empty line behind when its ending follows the full piece.
  img::test::writeFile(path, longLine + "\r\n" + std::string(255, 'w') + "\nlast");
  std::string name = path;
  void *stream = tavOpen(name.data(), nullptr, TAV_OPEN_READ);
  img::platform::ProfileLineReader reader(stream);
  std::vector<std::string> lines;
  // The same string is passed each time, so nextLine has to replace its contents and not append to
  // them.
  for (std::string line; reader.nextLine(line);) lines.push_back(line);
  tavClose(stream);
  EXPECT_EQ(lines, (std::vector<std::string>{longLine, std::string(255, 'w'), "last"}));
}

}  // namespace
