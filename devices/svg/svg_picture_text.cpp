// Text: fonts, orientation, alignment and effects.
#include <cmath>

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

void Picture::drawText(Point position, std::string_view chars, double fitWidth) {
  if (chars.empty()) return;
  const devices::TextAttributes &a = state_.text;
  const picture::TextLayout layout = picture::textLayout(a, frame());
  const double fontSize = layout.fontSize, baseline = layout.baseline;
  // The text's own frame: x along the base vector, y (downward) against the up vector.
  const Vec base = layout.base, up = layout.up;
  auto matrix = [&](Vec at) {
    std::string m = "matrix(";
    for (double v : {base.x, base.y, -up.x, -up.y}) {
      appendNumber(m, v, 6);
      m += ' ';
    }
    appendNumber(m, at.x);
    m += ' ';
    appendNumber(m, at.y);
    return m + ')';
  };
  const picture::FontLook font = picture::fontLook(picture::fontNameOf(state_));

  std::string shared;  // what the shadow and the text have in common
  if (baseline != 0) appendAttribute(shared, "y", baseline);
  appendAttribute(shared, "font-family", cssFamily(font));
  appendAttribute(shared, "font-size", fontSize);
  if (font.weight != 400) appendAttribute(shared, "font-weight", font.weight == 700 ? "bold" : std::to_string(font.weight));
  if (font.italic) appendAttribute(shared, "font-style", "italic");
  if (layout.anchor == picture::TextAnchor::Middle) appendAttribute(shared, "text-anchor", "middle");
  if (layout.anchor == picture::TextAnchor::End) appendAttribute(shared, "text-anchor", "end");
  if (fitWidth > 0) {
    appendAttribute(shared, "textLength", fitWidth);
    shared += " lengthAdjust=\"spacingAndGlyphs\"";
  }
  shared += " xml:space=\"preserve\"";
  std::string content;
  appendCodePage1004(content, chars);

  // Letters are filled in their colour, or, outlined, hollow with a stroke in theirs.
  auto appendPaint = [&](std::string &out, const std::string &paint) {
    if (!a.outline.on) {
      appendAttribute(out, "fill", paint);
      return;
    }
    out += " fill=\"none\"";
    appendAttribute(out, "stroke", paint);
    appendAttribute(out, "stroke-width", layout.outlineWidth());
  };
  auto appendText = [&](Vec at, auto paint, const char *decoration) {
    std::string element = "<text";
    appendAttribute(element, "transform", matrix(at));
    element += shared;
    paint(element);
    if (decoration) appendAttribute(element, "text-decoration", decoration);
    element += '>' + content + "</text>\n";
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
    appendText(at + offset, [&](std::string &out) { appendAttribute(out, "fill", colorText(color(a.shadow.color))); },
               nullptr);
  }
  std::string letters = colorText(color(a.outline.on ? a.outline.color : a.color));
  std::string underline = colorText(color(a.underline.color));
  bool ownUnderline = a.underline.on && underline != letters;
  if (ownUnderline)  // a decoration takes its text's paint: an underlined copy in its colour
    appendText(at, [&](std::string &out) { appendPaint(out, underline); }, "underline");
  appendText(at, [&](std::string &out) { appendPaint(out, letters); },
             a.underline.on && !ownUnderline ? "underline" : nullptr);
}

}  // namespace img::svg
