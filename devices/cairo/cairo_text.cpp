// Text: faces through fontconfig, turned by the orientation vectors, aligned, fitted, and
// drawn with their shadow, outline and underline as the svg device draws them.
#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "devices/cairo/cairo_picture.h"
#include "devices/picture/characters.h"
#include "devices/picture/text_layout.h"

namespace img::cairo {
namespace {

// Moves each glyph by the kerning of the pairs before it, from the face's kern table; the
// total moved.
double kern(cairo_scaled_font_t *scaled, cairo_glyph_t *glyphs, int count, double fontSize) {
  if (cairo_scaled_font_get_type(scaled) != CAIRO_FONT_TYPE_FT) return 0;
  FT_Face face = cairo_ft_scaled_font_lock_face(scaled);
  if (face == nullptr) return 0;
  double shift = 0;
  if (FT_HAS_KERNING(face) && face->units_per_EM > 0) {
    const double perUnit = fontSize / face->units_per_EM;
    for (int i = 1; i < count; ++i) {
      FT_Vector delta{};
      if (FT_Get_Kerning(face, static_cast<FT_UInt>(glyphs[i - 1].index), static_cast<FT_UInt>(glyphs[i].index),
                         FT_KERNING_UNSCALED, &delta) == 0)
        shift += static_cast<double>(delta.x) * perUnit;
      glyphs[i].x += shift;
    }
  }
  cairo_ft_scaled_font_unlock_face(scaled);
  return shift;
}

}  // namespace

cairo_font_face_t *Picture::fontFace(const picture::FontLook &font) {
  std::string families;
  for (std::string_view family : font.families) (families += family) += ',';
  families += font.ownFace;
  const auto key = std::make_tuple(families + ',' + std::string(font.generic), font.weight, font.italic);
  if (auto known = fonts_.find(key); known != fonts_.end()) return known->second;
  if (fonts_.size() >= kMaxRemembered) forgetFonts();
  // The families in order, the generic one last, as a font-family list asks for them.
  FcPattern *pattern = FcPatternCreate();
  for (std::string_view family : font.families)
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(std::string(family).c_str()));
  if (!font.ownFace.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(font.ownFace.c_str()));
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(std::string(font.generic).c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(font.weight));
  FcPatternAddInteger(pattern, FC_SLANT, font.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern *match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  cairo_font_face_t *face = match != nullptr ? cairo_ft_font_face_create_for_pattern(match)
                                             : cairo_toy_font_face_create(std::string(font.generic).c_str(),
                                                                          CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  if (match != nullptr) FcPatternDestroy(match);
  fonts_.emplace(key, face);
  return face;
}

void Picture::text(Vec position, std::string_view chars, double fitWidth) {
  if (chars.empty()) return;
  begin();
  const devices::TextAttributes &a = state_.text;
  const picture::TextLayout layout = picture::textLayout(a, frame());
  const picture::FontLook font = picture::fontLook(picture::fontNameOf(state_));
  const std::string utf8 = picture::utf8Of(chars);

  auto extendByText = [&](Vec origin) {
    if (!page_.crop) return;
    const double advance = fitWidth > 0 ? fitWidth : picture::estimatedAdvance(chars, font) * layout.fontSize;
    const picture::TextBox box = picture::textBox(layout, advance, a.outline.on ? layout.outlineWidth() / 2 : 0);
    for (double x : {box.left, box.right})
      for (double y : {box.top, box.bottom}) drawn_.add(layout.at(origin, x, y));
  };
  extendByText(position);
  if (a.shadow.on) {  // solid, under the letters
    extendByText(position + layout.shadowOffset);
    drawText(position + layout.shadowOffset, utf8, fitWidth, font, a.shadow.color, false, false);
  }
  const int32_t letters = a.outline.on ? a.outline.color : a.color;
  // An underline in a colour of its own goes under the letters, drawn with a copy of them.
  const bool ownUnderline = a.underline.on && !(state_.color(a.underline.color) == state_.color(letters));
  if (ownUnderline) drawText(position, utf8, fitWidth, font, a.underline.color, a.outline.on, true);
  drawText(position, utf8, fitWidth, font, letters, a.outline.on, a.underline.on && !ownUnderline);
}

void Picture::drawText(Vec origin, const std::string &utf8, double fitWidth, const picture::FontLook &font,
                       int32_t colorIndex, bool outlined, bool underlined) {
  const picture::TextLayout layout = picture::textLayout(state_.text, frame());
  // The text's own frame: x along the base, y downward against the up vector.
  cairo_matrix_t m;
  cairo_matrix_init(&m, layout.base.x, layout.base.y, -layout.up.x, -layout.up.y, origin.x, origin.y);
  if (cairo_matrix_invert(&m) != CAIRO_STATUS_SUCCESS) return;  // base along up: no frame to write in
  cairo_matrix_init(&m, layout.base.x, layout.base.y, -layout.up.x, -layout.up.y, origin.x, origin.y);
  if (!(layout.fontSize > 0) || !std::isfinite(layout.fontSize)) return;

  cairo_save(cr_);
  cairo_transform(cr_, &m);
  cairo_set_font_face(cr_, fontFace(font));
  cairo_set_font_size(cr_, layout.fontSize);
  // The letters placed by their advances and the face's kerning pairs.
  cairo_scaled_font_t *scaled = cairo_get_scaled_font(cr_);
  cairo_glyph_t *glyphs = nullptr;
  int count = 0;
  if (utf8.size() > static_cast<size_t>(INT32_MAX) ||
      cairo_scaled_font_text_to_glyphs(scaled, 0, 0, utf8.data(), static_cast<int>(utf8.size()), &glyphs, &count,
                                       nullptr, nullptr, nullptr) != CAIRO_STATUS_SUCCESS) {
    cairo_restore(cr_);
    return;
  }
  const std::unique_ptr<cairo_glyph_t, void (*)(cairo_glyph_t *)> held(glyphs, cairo_glyph_free);
  double advance = 0;
  if (count > 0) {
    cairo_text_extents_t last;
    cairo_scaled_font_glyph_extents(scaled, &glyphs[count - 1], 1, &last);
    advance = glyphs[count - 1].x + last.x_advance + kern(scaled, glyphs, count, layout.fontSize);
  }
  const double width = fitWidth > 0 ? fitWidth : advance;
  const double start = layout.anchor == picture::TextAnchor::Middle ? -width / 2
                       : layout.anchor == picture::TextAnchor::End  ? -width
                                                                    : 0;
  cairo_translate(cr_, start, layout.baseline);
  // Restricted text: letters and spaces stretched or squeezed to the width.
  if (fitWidth > 0 && advance > 0) cairo_scale(cr_, fitWidth / advance, 1);
  const double drawnWidth = fitWidth > 0 && advance > 0 ? advance : width;
  cairo_glyph_path(cr_, glyphs, count);
  if (underlined) {
    // The face's own underline: its position below the baseline and its thickness.
    double position = layout.fontSize * 0.1, thickness = layout.fontSize / 14;
    if (cairo_scaled_font_t *scaled = cairo_get_scaled_font(cr_);
        cairo_scaled_font_get_type(scaled) == CAIRO_FONT_TYPE_FT) {
      if (FT_Face face = cairo_ft_scaled_font_lock_face(scaled)) {
        if (face->units_per_EM > 0 && face->underline_thickness > 0) {
          position = -face->underline_position * layout.fontSize / face->units_per_EM;
          thickness = face->underline_thickness * layout.fontSize / face->units_per_EM;
        }
        cairo_ft_scaled_font_unlock_face(scaled);
      }
    }
    cairo_rectangle(cr_, 0, position - thickness / 2, drawnWidth, thickness);
  }
  cairo_restore(cr_);  // the path stays; a stroke is measured in picture units
  setColor(colorIndex);
  if (outlined) {
    cairo_set_line_width(cr_, layout.outlineWidth());
    cairo_set_dash(cr_, nullptr, 0, 0);
    cairo_stroke(cr_);
  } else {
    cairo_fill(cr_);
  }
}

}  // namespace img::cairo
