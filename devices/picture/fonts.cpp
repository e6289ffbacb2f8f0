/*
 * Splits a font list name at its first colon into class and face, then sorts the face's words into
 * style words, which set weight and slant, and the rest, which are cleaned and rejoined. The
 * rejoined name is searched for known fragments. A hit supplies a fixed family list and its
 * generic family, so the class counts only when nothing matches.
 */
#include "devices/picture/fonts.h"

#include <cctype>
#include <span>

#include "devices/device_name.h"

namespace img::picture {
namespace {

using devices::equalsIgnoringCase;

// Adding to i, rather than subtracting the sizes, keeps the unsigned arithmetic from wrapping when
// part is longer than text; the result is then false.
bool containsIgnoringCase(std::string_view text, std::string_view part) {
  for (size_t i = 0; i + part.size() <= text.size(); ++i)
    if (equalsIgnoringCase(text.substr(i, part.size()), part)) return true;
  return false;
}

struct StyleWord {
  std::string_view word;
  int weight;  // 0: leaves the weight
  bool italic;
};
constexpr StyleWord kStyleWords[] = {
    {"Thin", 100, false},     {"Light", 300, false},    {"Regular", 400, false},
    {"Normal", 400, false},   {"Medium", 500, false},   {"Demi", 600, false},
    {"DemiBold", 600, false}, {"SemiBold", 600, false}, {"Bold", 700, false},
    {"ExtraBold", 800, false}, {"Heavy", 900, false},   {"Black", 900, false},
    {"Italic", 0, true},      {"Oblique", 0, true},
};

constexpr std::string_view kSansFaces[] = {"Helvetica", "Arial"};
constexpr std::string_view kSerifFaces[] = {"Times", "Times New Roman"};
constexpr std::string_view kMonospaceFaces[] = {"Courier", "Courier New"};

struct KnownFace {
  std::string_view part;  // found anywhere in the face, ignoring case
  std::span<const std::string_view> families;
  std::string_view generic;
};
constexpr KnownFace kKnownFaces[] = {
    {"helv", kSansFaces, "sans-serif"},   {"arial", kSansFaces, "sans-serif"},
    {"swiss", kSansFaces, "sans-serif"},  {"tms", kSerifFaces, "serif"},
    {"times", kSerifFaces, "serif"},      {"dutch", kSerifFaces, "serif"},
    {"courier", kMonospaceFaces, "monospace"},
};

struct FontClass {
  std::string_view name;
  std::string_view generic;
};
constexpr FontClass kFontClasses[] = {
    {"Swiss", "sans-serif"}, {"Roman", "serif"},        {"Modern", "monospace"},
    {"Script", "cursive"},   {"Decorative", "fantasy"},
};

// A class outside the table, or a name without one, gives sans-serif.
std::string_view genericFamily(std::string_view fontClass) {
  for (const auto &c : kFontClasses)
    if (equalsIgnoringCase(c.name, fontClass)) return c.generic;
  return "sans-serif";
}

}  // namespace

FontLook fontLook(std::string_view name) {
  FontLook font;
  std::string_view fontClass, face = name;
  // Later colons stay in the face and are dropped when its words are cleaned.
  if (size_t colon = name.find(':'); colon != std::string_view::npos) {
    fontClass = name.substr(0, colon);
    face = name.substr(colon + 1);
  }
  // Split the face into words; style words set weight and slant, the rest name the face.
  std::string faceName;
  size_t at = 0;
  while (at < face.size()) {
    while (at < face.size() && face[at] == ' ') ++at;
    size_t end = at;
    while (end < face.size() && face[end] != ' ') ++end;
    std::string_view word = face.substr(at, end - at);
    at = end;
    // Trailing spaces leave an empty word at the end of the face.
    if (word.empty()) continue;
    const StyleWord *style = nullptr;
    for (const auto &s : kStyleWords)
      if (equalsIgnoringCase(s.word, word)) style = &s;
    if (style) {
      // The last weight word wins, while slant, once set, stays: "Bold Italic" gives 700 and
      // italic, as Italic's 0 leaves the weight alone.
      if (style->weight) font.weight = style->weight;
      font.italic = font.italic || style->italic;
      continue;
    }
    std::string kept;  // only characters that are safe inside a quoted CSS name
    for (char c : word)
      if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.') kept += c;
    if (kept.empty()) continue;
    if (!faceName.empty()) faceName += ' ';
    faceName += kept;
  }

  // The first table entry found wins, and ownFace stays empty. "Tms Rmn" contains "tms" and so
  // gets the serif families, whatever its class.
  for (const auto &known : kKnownFaces)
    if (containsIgnoringCase(faceName, known.part)) {
      font.families.assign(known.families.begin(), known.families.end());
      font.generic = known.generic;
      return font;
    }
  font.ownFace = std::move(faceName);
  font.generic = genericFamily(fontClass);
  return font;
}

}  // namespace img::picture
