// Text: fonts, orientation, alignment and effects.
#include <cmath>
#include <map>
#include <mutex>
#include <string>

#include "devices/picture/fonts.h"
#include "devices/picture/text_layout.h"
#include "devices/svg/svg_elements.h"
#include "devices/svg/svg_fonts.h"
#include "devices/svg/svg_picture.h"

namespace img::svg {
void Picture::text(Point position, std::string_view chars) { drawText(position, chars, 0); }

void Picture::restrictedText(Point extent, Point position, std::string_view chars) {
  drawText(position, chars, std::abs(static_cast<double>(extent.x)));
}

Picture::FontMarkup Picture::makeFontMarkup(std::string_view fontName) {
  FontMarkup markup;
  markup.look = picture::fontLook(fontName);
  const picture::FontLook &font = markup.look;
  appendAttribute(markup.family, "font-family", cssFamily(font));
  if (font.weight != 400)
    appendAttribute(markup.style, "font-weight", font.weight == 700 ? "bold" : std::to_string(font.weight));
  if (font.italic) appendAttribute(markup.style, "font-style", "italic");
  return markup;
}

const Picture::FontMarkup &Picture::fontMarkupOf(std::string_view fontName) {
  // Texts in a row mostly keep their font.
  if (lastFontMarkup_ != nullptr && fontName == lastFontName_) return *lastFontMarkup_;
  const FontMarkup &markup = findFontMarkup(fontName);
  lastFontName_.assign(fontName);
  lastFontMarkup_ = &markup;
  return markup;
}

const Picture::FontMarkup &Picture::findFontMarkup(std::string_view fontName) {
  // A font's markup follows from its name alone, and a batch of pictures uses the same few
  // fonts: the first names met are kept for every picture the process draws and never
  // dropped, so that a reference to one stays valid while the library is loaded. Names
  // beyond them are kept by each picture.
  static constexpr size_t kMaxSharedFonts = 64;
  static std::mutex mutex;
  static std::map<std::string, FontMarkup, std::less<>> shared;
  {
    const std::lock_guard lock(mutex);
    if (auto known = shared.find(fontName); known != shared.end()) return known->second;
    if (shared.size() < kMaxSharedFonts)
      return shared.emplace(std::string(fontName), makeFontMarkup(fontName)).first->second;
  }
  if (auto known = fontMarkups_.find(fontName); known != fontMarkups_.end()) return known->second;
  if (fontMarkups_.size() >= kMaxRememberedFonts) fontMarkups_.clear();
  return fontMarkups_.emplace(std::string(fontName), makeFontMarkup(fontName)).first->second;
}

void Picture::drawText(Point position, std::string_view chars, double fitWidth) {
  if (chars.empty()) return;
  const devices::TextAttributes &a = state_.text;
  const picture::TextLayout layout = picture::textLayout(a, frame());
  const double fontSize = layout.fontSize, baseline = layout.baseline;
  // The text's own frame: x along the base vector, y (downward) against the up vector.
  const Vec base = layout.base, up = layout.up;
  // "matrix(...)" placing the text's frame at `at`; its directions written again only when
  // they change.
  // (Equal numbers have the same text, 0 and -0 included.)
  if (!matrixKnown_ || base.x != matrixBase_.x || base.y != matrixBase_.y || up.x != matrixUp_.x ||
      up.y != matrixUp_.y) {
    matrixKnown_ = true;
    matrixBase_ = base;
    matrixUp_ = up;
    matrixHead_ = "matrix(";
    for (double v : {base.x, base.y, -up.x, -up.y}) {
      appendNumber(matrixHead_, v, 6);
      matrixHead_ += ' ';
    }
  }
  auto appendMatrix = [&](std::string &out, Vec at) {
    out += matrixHead_;
    char buffer[2 * kMaxNumberChars + 2];
    char *end = writeNumber(buffer, at.x);
    *end++ = ' ';
    end = writeNumber(end, at.y);
    *end++ = ')';
    out.append(buffer, static_cast<size_t>(end - buffer));
  };
  const FontMarkup &fontMarkup = fontMarkupOf(picture::fontNameOf(state_));
  const picture::FontLook &font = fontMarkup.look;

  std::string &shared = textShared_;  // what the shadow and the text have in common
  shared.clear();
  if (baseline != 0) appendAttribute(shared, "y", baseline);
  shared += fontMarkup.family;
  appendAttribute(shared, "font-size", fontSize);
  shared += fontMarkup.style;
  if (layout.anchor == picture::TextAnchor::Middle) appendAttribute(shared, "text-anchor", "middle");
  if (layout.anchor == picture::TextAnchor::End) appendAttribute(shared, "text-anchor", "end");
  if (fitWidth > 0) {
    appendAttribute(shared, "textLength", fitWidth);
    shared += " lengthAdjust=\"spacingAndGlyphs\"";
  }
  shared += " xml:space=\"preserve\"";
  std::string &content = textContent_;
  content.clear();
  appendCodePage1004(content, chars);

  // Letters are filled in their colour, or, outlined, hollow with a stroke in theirs.
  auto appendPaint = [&](std::string &out, Rgb paint) {
    if (!a.outline.on) {
      appendAttribute(out, "fill", paint);
      return;
    }
    out += " fill=\"none\"";
    appendAttribute(out, "stroke", paint);
    appendAttribute(out, "stroke-width", layout.outlineWidth());
  };
  auto appendText = [&](Vec at, Rgb paint, bool filled, const char *decoration) {
    std::string &element = startElement("<text transform=\"");
    appendMatrix(element, at);
    element += '"';
    element += shared;
    if (filled)
      appendAttribute(element, "fill", paint);
    else
      appendPaint(element, paint);
    if (decoration) appendAttribute(element, "text-decoration", decoration);
    element += '>';
    element += content;
    element += "</text>\n";
    emit(element);
  };

  Vec at = vec(position);
  // The text's estimated box for a cropped page: in the text's frame, x along the base from
  // where the anchor puts the start, y downward from the letters' tops to their bottoms.
  auto extendByText = [&](Vec origin) {
    if (!page_.crop) return;
    const double advance = fitWidth > 0 ? fitWidth : picture::estimatedAdvance(chars, font) * fontSize;
    const picture::TextBox box = picture::textBox(layout, advance, a.outline.on ? layout.outlineWidth() / 2 : 0);
    for (double x : {box.left, box.right})
      for (double y : {box.top, box.bottom}) drawn_.add(layout.at(origin, x, y));
  };
  extendByText(at);
  if (a.shadow.on) {  // solid, under the letters
    const Vec offset = layout.shadowOffset;
    extendByText(at + offset);
    appendText(at + offset, color(a.shadow.color), true, nullptr);
  }
  const Rgb letters = color(a.outline.on ? a.outline.color : a.color);
  const Rgb underline = color(a.underline.color);
  const bool ownUnderline = a.underline.on && !(underline == letters);
  if (ownUnderline)  // a decoration takes its text's paint: an underlined copy in its colour
    appendText(at, underline, false, "underline");
  appendText(at, letters, false, a.underline.on && !ownUnderline ? "underline" : nullptr);
}

}  // namespace img::svg
