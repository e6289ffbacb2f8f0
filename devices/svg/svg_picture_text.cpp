// Text: fonts, orientation, alignment and effects.
#include <cmath>

#include "devices/svg/svg_elements.h"
#include "devices/svg/svg_fonts.h"
#include "devices/svg/svg_picture.h"

namespace img::svg {
namespace {

// Text metrics, in font sizes. The font size is the character height: GEM's heights measure
// the character cell, as its line spacing shows, more than the capitals.
constexpr double kFontSizePerHeight = 1.0;
constexpr double kCapHeight = 0.72;
constexpr double kTopLine = 0.8;
constexpr double kBottomLine = 0.22;
// A shadow's offset is given in 1/500 of the character height.
constexpr double kShadowOffsetUnit = 1.0 / 500;

// Reaches of the letters above and below the baseline, in font sizes, accents included.
constexpr double kAscent = 0.95;
constexpr double kDescent = 0.25;

// An estimate of the text's advance, in font sizes, that errs on the wide side: the faces
// the device names (Helvetica, Times and their stand-ins) give most letters a little over
// half the size, capitals and a few wide letters more, Courier 0.6 to each.
double estimatedAdvance(std::string_view chars, const CssFont &font) {
  if (font.family.find("monospace") != std::string::npos) return 0.6 * static_cast<double>(chars.size());
  double advance = 0;
  for (char c : chars) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::string_view(" !'(),.:;[]`fijlrtI|").find(c) != std::string_view::npos) advance += 0.34;
    else if (std::string_view("MWmw@%").find(c) != std::string_view::npos) advance += 0.95;
    else if ((byte >= 'A' && byte <= 'Z') || byte >= 0xC0) advance += 0.75;
    else advance += 0.6;
  }
  return font.weight >= 600 ? advance * 1.1 : advance;
}

}  // namespace

void Picture::text(Point position, std::string_view chars) { drawText(position, chars, 0); }

void Picture::restrictedText(Point extent, Point position, std::string_view chars) {
  drawText(position, chars, std::abs(static_cast<double>(extent.x)));
}

void Picture::drawText(Point position, std::string_view chars, double fitWidth) {
  if (chars.empty()) return;
  const Attributes &a = attributes_;
  double height = a.characterHeight > 0 ? a.characterHeight : frame_.span() / 50;
  double fontSize = height * kFontSizePerHeight;
  // The text's own frame: x along the base vector, y (downward) against the up vector.
  Vec base = vec(a.base), up = vec(a.up);
  if (length(base) == 0) base = {1, 0};
  if (length(up) == 0) up = {-base.y, base.x};
  base = base * (1 / length(base));
  up = up * (1 / length(up));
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
  double baseline = 0;
  switch (a.verticalAlignment) {
    case 1: baseline = kTopLine * fontSize; break;
    case 2: baseline = kCapHeight * fontSize; break;
    case 3: baseline = kCapHeight / 2 * fontSize; break;
    case 5: baseline = -kBottomLine * fontSize; break;
    default: break;  // 4 and normal: the baseline
  }
  const std::string &fontName = a.textFont >= 1 && static_cast<size_t>(a.textFont) <= fonts_.size()
                                    ? fonts_[static_cast<size_t>(a.textFont) - 1]
                                    : (fonts_.empty() ? std::string("Swiss:Helvetica") : fonts_[0]);
  CssFont font = cssFont(fontName);

  std::string shared;  // what the shadow and the text have in common
  if (baseline != 0) appendAttribute(shared, "y", baseline);
  appendAttribute(shared, "font-family", font.family);
  appendAttribute(shared, "font-size", fontSize);
  if (font.weight != 400) appendAttribute(shared, "font-weight", font.weight == 700 ? "bold" : std::to_string(font.weight));
  if (font.italic) appendAttribute(shared, "font-style", "italic");
  if (a.horizontalAlignment == 2) appendAttribute(shared, "text-anchor", "middle");
  if (a.horizontalAlignment == 3) appendAttribute(shared, "text-anchor", "end");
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
    appendAttribute(out, "stroke-width", fontSize / 24);
  };
  auto appendText = [&](Vec at, auto paint, const char *decoration) {
    body_ += "<text";
    appendAttribute(body_, "transform", matrix(at));
    body_ += shared;
    paint(body_);
    if (decoration) appendAttribute(body_, "text-decoration", decoration);
    body_ += '>' + content + "</text>\n";
  };

  Vec at = vec(position);
  // The text's estimated box for a cropped page: in the text's frame, x along the base from
  // where the anchor puts the start, y downward from the letters' tops to their bottoms.
  auto extendByText = [&](Vec origin) {
    if (!page_.crop) return;
    const double advance = fitWidth > 0 ? fitWidth : estimatedAdvance(chars, font) * fontSize;
    const double start = a.horizontalAlignment == 2 ? -advance / 2 : a.horizontalAlignment == 3 ? -advance : 0;
    const double stroke = a.outline.on ? fontSize / 48 : 0;
    for (double x : {start - stroke, start + advance + stroke})
      for (double y : {baseline - kAscent * fontSize - stroke, baseline + kDescent * fontSize + stroke})
        drawn_.add(origin + base * x - up * y);
  };
  extendByText(at);
  if (a.shadow.on) {  // solid, under the letters
    double unit = height * kShadowOffsetUnit;
    Vec offset = base * (a.shadowOffset.x * unit) + up * (-a.shadowOffset.y * unit);
    extendByText(at + offset);
    appendText(at + offset, [&](std::string &out) { appendAttribute(out, "fill", colorText(color(a.shadow.color))); },
               nullptr);
  }
  std::string letters = colorText(color(a.outline.on ? a.outline.color : a.textColor));
  std::string underline = colorText(color(a.underline.color));
  bool ownUnderline = a.underline.on && underline != letters;
  if (ownUnderline)  // a decoration takes its text's paint: an underlined copy in its colour
    appendText(at, [&](std::string &out) { appendPaint(out, underline); }, "underline");
  appendText(at, [&](std::string &out) { appendPaint(out, letters); },
             a.underline.on && !ownUnderline ? "underline" : nullptr);
}

}  // namespace img::svg
