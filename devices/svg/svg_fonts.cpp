/*
 * Builds the list in one pass: every name but the generic one brings its own trailing comma, so
 * the generic name must come last.
 */
#include "devices/svg/svg_fonts.h"

namespace img::svg {

std::string cssFamily(const picture::FontLook &font) {
  std::string family;
  for (std::string_view name : font.families) {
    const bool quoted = name.find(' ') != std::string_view::npos;
    if (quoted) family += '\'';
    family += name;
    family += quoted ? "', " : ", ";
  }
  if (!font.ownFace.empty()) {
    family += '\'';
    family += font.ownFace;
    family += "', ";
  }
  family += font.generic;
  return family;
}

}  // namespace img::svg
