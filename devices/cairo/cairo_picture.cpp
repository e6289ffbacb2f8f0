/*
 * Draws a picture's elements with cairo, on the page itself or, when it is cropped, on a recording
 * that is replayed onto the page at the end. An element first calls begin(), which on its first
 * run measures the page, makes the surface and sets a transform that lets picture coordinates go
 * to cairo unchanged. The element then builds a path, and stroking or filling it with the state's
 * current attributes uses it up. With crop, elements also widen drawn_, from which finish() takes
 * the page's box. finish() comes last and closes the page surface.
 */
#include "devices/cairo/cairo_picture.h"

#include <cairo-pdf.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "devices/picture/looks.h"
#include "devices/picture/markers.h"
#include "devices/picture/page.h"

namespace img::cairo {
namespace {

using picture::AreaPaint;
using picture::Cap;
using picture::Join;

// SVG's miter limit, so that joins look as in the svg device's pictures.
constexpr double kMiterLimit = 4;

cairo_line_cap_t capOf(Cap cap) {
  switch (cap) {
    case Cap::Round: return CAIRO_LINE_CAP_ROUND;
    case Cap::Square: return CAIRO_LINE_CAP_SQUARE;
    case Cap::Butt: break;
  }
  return CAIRO_LINE_CAP_BUTT;
}

// Starts a sub-path of its own and leaves it open; polygon closes it afterwards.
void pathThrough(cairo_t *cr, std::span<const Vec> points) {
  for (size_t i = 0; i < points.size(); ++i)
    (i == 0 ? cairo_move_to : cairo_line_to)(cr, points[i].x, points[i].y);
}

// The arc of `e` over `span` as path, from a move to its start: the unit circle's arc under
// the matrix of the conjugate diameters.
void arcPath(cairo_t *cr, const ConjugateEllipse &e, picture::ArcSpan span, bool moveFirst) {
  // The matrix takes (cos t, sin t) to centre + a cos t + b sin t, so t = 0 lands on the end of a
  // and a quarter turn on the end of b. It is put back before anything is stroked, or the pen
  // would be stretched along with the circle. cairo_arc runs towards growing angles and adds full
  // turns to an end below its start, so the sweep must not be negative.
  cairo_matrix_t saved, m;
  cairo_get_matrix(cr, &saved);
  cairo_matrix_init(&m, e.a.x, e.a.y, e.b.x, e.b.y, e.centre.x, e.centre.y);
  cairo_transform(cr, &m);
  if (moveFirst) cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, span.t0, span.t0 + span.sweep);
  cairo_set_matrix(cr, &saved);
}

// Marker outlines as cairo path.
struct MarkerPath {
  cairo_t *cr;
  void moveTo(double x, double y) { cairo_move_to(cr, x, y); }
  void lineTo(double x, double y) { cairo_line_to(cr, x, y); }
  void close() { cairo_close_path(cr); }
  void circle(double x, double y, double r) {
    // Without a new sub-path cairo_arc would draw a line from the current point to the circle's
    // start.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x, y, r, 0, 2 * std::numbers::pi);
    cairo_close_path(cr);
  }
};

// Whole pixels, the part of one that the page reaches counted, as SVG renderers size images.
double wholePixels(double size) { return std::max(1.0, std::ceil(size - 1e-9)); }

// One number per colour for the tile key: red 255, green 128, blue 0 gives 0xFF8000.
uint32_t packed(devices::Rgb c) { return uint32_t{c.red} << 16 | uint32_t{c.green} << 8 | c.blue; }

}  // namespace

Picture::Picture(const devices::PictureState &state, Format format, PageSettings page, WriteFn write, void *closure)
    : state_(state), format_(format), page_(page), write_(write), closure_(closure) {}

// The context and surface are null when begin() never ran, as when the output could not be opened.
Picture::~Picture() {
  patternsChanged();
  forgetFonts();
  if (cr_ != nullptr) cairo_destroy(cr_);
  if (surface_ != nullptr) cairo_surface_destroy(surface_);
}

// Sets the three scales that the rest of the drawing relies on. With a unit of 1 mm, a PNG at 96
// dpi gets 96 / 25.4 = 3.78 pixels per unit and a PDF 72 / 25.4 = 2.83 points. Without a physical
// size, a unit is 1 pixel at 96 dpi, 2 at 192, and 0.75 points in a PDF.
void Picture::measurePage() {
  const picture::PageBox whole = picture::pageBox(frame(), picture::DrawnExtent{}, false);
  const double mm = picture::millimetresPerUnit(state_, whole);
  // A unit without a physical size is a CSS pixel, 1/96 inch, as in the SVG document.
  lengthPerUnit_ = mm > 0 ? mm : 1;
  const double inchesPerLength = mm > 0 ? 1 / 25.4 : 1.0 / 96;
  if (format_ == Format::Pdf) {
    perLength_ = inchesPerLength * 72;
  } else {
    perLength_ = inchesPerLength * page_.dotsPerInch;
    const double width = whole.width * lengthPerUnit_ * perLength_, height = whole.height * lengthPerUnit_ * perLength_;
    // The smallest factor wins, and 1 keeps it from enlarging. An image of 65534 x 100 is halved
    // by the side limit to 32767 x 50; one of 16384 x 16384 has four times kMaxPixels, so the
    // square root halves each side to 8192.
    perLength_ *= std::min({1.0, kMaxSide / width, kMaxSide / height, std::sqrt(kMaxPixels / (width * height))});
  }
  perUnit_ = lengthPerUnit_ * perLength_;
}

double Picture::pageLength(double units) const {
  // As the document writes the page's size, to hundredths of a millimetre or a unit.
  const double length = std::round(units * lengthPerUnit_ * 100) / 100 * perLength_;
  // 100 mm at 96 dpi is 377.95 pixels and becomes 378; a PDF keeps the fraction, but no side falls
  // below one point.
  return format_ == Format::Pdf ? std::max(length, 1.0) : wholePixels(length);
}

void Picture::begin() {
  // cr_ marks that the surface exists. Page size, scale and transform are therefore taken from the
  // state as it stands at the first element, and later changes to the state do not move them.
  if (cr_ != nullptr) return;
  measurePage();
  const picture::PageBox whole = picture::pageBox(frame(), picture::DrawnExtent{}, false);
  if (page_.crop) {
    // The page is known at the end: the picture is recorded at the page's scale and laid on it then.
    // Bounded by the reach of 16-bit coordinates: cairo replays an unbounded recording into a
    // PDF without releasing what it made of it.
    const double reach = 65536 * perUnit_;
    const cairo_rectangle_t everything{-reach, -reach, 2 * reach, 2 * reach};
    surface_ = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &everything);
  } else if (format_ == Format::Pdf) {
    surface_ = cairo_pdf_surface_create_for_stream(write_, closure_, pageLength(whole.width), pageLength(whole.height));
  } else {
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(pageLength(whole.width)),
                                          static_cast<int>(pageLength(whole.height)));
  }
  // A surface that could not be made gives a context in an error state, on which drawing does
  // nothing; finish() finds the error in its status.
  cr_ = cairo_create(surface_);
  cairo_set_miter_limit(cr_, kMiterLimit);
  // Letters placed by their exact advances, unhinted: the same text at any resolution.
  cairo_font_options_t *options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_set_font_options(cr_, options);
  cairo_font_options_destroy(options);
  cairo_scale(cr_, perUnit_, perUnit_);
  // Painted before the transform below, so the rectangle is in page units from the top left
  // corner. A cropped page has no known box yet; finish() paints its background.
  if (page_.background && !page_.crop) {
    const devices::Rgb c = state_.background;
    cairo_set_source_rgb(cr_, c.red / 255.0, c.green / 255.0, c.blue / 255.0);
    cairo_rectangle(cr_, 0, 0, whole.width, whole.height);
    cairo_fill(cr_);
  }
  // Picture coordinates onto the page, as the document's group transform puts them.
  const Frame frame = this->frame();
  cairo_matrix_t m;
  // Gives x' = xSign * (x - x1) and y' = ySign * (y - y2). With ySign -1 and y2 = 1000, y = 1000
  // lands at the top, 0, and y = 0 at 1000.
  cairo_matrix_init(&m, frame.xSign(), 0, 0, frame.ySign(), -static_cast<double>(frame.xSign()) * frame.x1,
                    -static_cast<double>(frame.ySign()) * frame.y2);
  cairo_transform(cr_, &m);
}

// Gives up only the references held here: a pattern that is still the source of a context lives on
// until that context lets it go.
void Picture::patternsChanged() {
  for (auto &entry : tiles_) cairo_pattern_destroy(entry.second);
  tiles_.clear();
}

void Picture::forgetFonts() {
  for (auto &entry : fonts_) cairo_font_face_destroy(entry.second);
  fonts_.clear();
}

void Picture::setColor(int32_t index) {
  const devices::Rgb c = state_.color(index);
  cairo_set_source_rgb(cr_, c.red / 255.0, c.green / 255.0, c.blue / 255.0);
}

// Strokes the current path and clears it. Dash lengths count in line widths, so a pattern of 4, 2
// at width 3 becomes 12, 6. The dash is set on each call because the context keeps the last one;
// an empty pattern gives a solid line.
void Picture::stroke(int32_t colorIndex, int32_t width, int32_t type) {
  const double w = picture::lineWidthOf(width, frame());
  setColor(colorIndex);
  cairo_set_line_width(cr_, w);
  std::span<const double> pattern = picture::dashPattern(type);
  std::vector<double> dashes;
  for (double dash : pattern) dashes.push_back(dash * w);
  cairo_set_dash(cr_, dashes.data(), static_cast<int>(dashes.size()), 0);
  cairo_stroke(cr_);
}

// ---- Lines and markers ----------------------------------------------------------------------

void Picture::strokeLine(std::span<const Vec> roundEnds) {
  // Strokes the current path as a line. Of roundEnds only the first and last points are used,
  // which is why arc can pass just the two ends of its curve.
  const picture::LineEnds ends = picture::lineEnds(state_);
  cairo_set_line_cap(cr_, capOf(ends.cap));
  cairo_set_line_join(cr_, ends.join == Join::Round ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
  const devices::LineAttributes &line = state_.line;
  stroke(line.color, line.width, line.type);
  // Back to butt caps and mitred joins, which the edges of areas and stroked markers count on.
  cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr_, CAIRO_LINE_JOIN_MITER);
  // A round end of a line whose ends differ: a dot of the line's width.
  if (roundEnds.empty() || (!ends.roundStart && !ends.roundFinish)) return;
  const double radius = picture::lineWidthOf(line.width, frame()) / 2;
  for (bool atStart : {true, false}) {
    if (!(atStart ? ends.roundStart : ends.roundFinish)) continue;
    const Vec p = atStart ? roundEnds.front() : roundEnds.back();
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, p.x, p.y, radius, 0, 2 * std::numbers::pi);
  }
  setColor(line.color);
  cairo_fill(cr_);
}

// Collects both heads into one path for a single fill. It runs after strokeLine, which leaves the
// path empty; otherwise the shaft would be filled as well.
void Picture::arrowheads(const picture::ArrowedLine &line) {
  bool any = false;
  for (const auto &head : {line.start, line.end})
    if (head) {
      cairo_move_to(cr_, head->tip.x, head->tip.y);
      cairo_line_to(cr_, head->left.x, head->left.y);
      cairo_line_to(cr_, head->right.x, head->right.y);
      cairo_close_path(cr_);
      any = true;
    }
  if (!any) return;
  setColor(state_.line.color);
  cairo_fill(cr_);
}

void Picture::polyline(std::span<const Vec> points) {
  if (points.empty()) return;
  begin();
  const auto arrowed = picture::arrowedLine(state_, frame(), points);
  const std::span<const Vec> shaft = arrowed ? std::span<const Vec>(arrowed->shaft) : points;
  pathThrough(cr_, shaft);
  strokeLine(shaft);
  if (arrowed) arrowheads(*arrowed);
  if (page_.crop) picture::extendByLine(drawn_, state_, frame(), shaft, arrowed);
}

// Puts all markers into one path and paints it once. Filled markers that overlap stay solid under
// the winding rule, which finishArea restores after each area; under the even-odd rule they could
// cut holes in each other.
void Picture::polymarker(std::span<const Vec> points) {
  if (points.empty()) return;
  begin();
  const picture::MarkerLook look = picture::markerLook(state_, frame());
  MarkerPath path{cr_};
  for (Vec p : points) picture::traceMarker(path, look, p);
  setColor(state_.marker.color);
  if (look.filled) {
    cairo_fill(cr_);
  } else {
    cairo_set_line_width(cr_, look.strokeWidth);
    cairo_set_dash(cr_, nullptr, 0, 0);
    cairo_stroke(cr_);
  }
  if (page_.crop)
    for (Vec p : points) drawn_.add(p, look.reach());
}

// ---- Areas ----------------------------------------------------------------------------------

cairo_pattern_t *Picture::tile(AreaPaint paint) {
  // Returns a pattern that tiles_ owns and that stays valid until the cache is cleared, so the
  // caller sets it as source at once. A full cache is emptied before the new tile is added, never
  // after, so the returned pattern survives.
  const devices::FillAttributes &fill = state_.fill;
  const Frame frame = this->frame();
  const devices::Rgb foreground = state_.color(fill.color);
  const int32_t index = paint == AreaPaint::Pattern ? fill.pattern : fill.hatch;
  // Holds what the tile's look depends on, apart from two things: the pattern table, whose changes
  // must be announced through patternsChanged(), and perUnit_, which is fixed by the time an area
  // is filled.
  const TileKey key{paint == AreaPaint::Pattern ? 'p' : 'h', index, packed(foreground), frame.span(),
                    frame.xSign(), frame.ySign()};
  if (auto known = tiles_.find(key); known != tiles_.end()) return known->second;
  if (tiles_.size() >= kMaxRemembered) patternsChanged();

  double width, height;
  picture::HatchLook hatch{};
  picture::PatternCells cells;
  if (paint == AreaPaint::Pattern) {
    cells = picture::patternCells(state_, index);
    width = picture::tileCell(frame) * cells.columns;
    height = picture::tileCell(frame) * cells.rows;
  } else {
    hatch = picture::hatchLook(index);
    width = height = picture::hatchSpacing(frame, hatch.spacing);
  }
  // A PDF keeps the tile as drawing, an image gets it in pixels; either way in whole units of
  // its surface (cairo rounds a tile's extents to them), its cells scaled to fill them, as SVG
  // renderers rasterize pattern tiles.
  const double scale = format_ == Format::Png ? perUnit_ : std::max(1.0, kPdfTileSide / std::min(width, height));
  // A PNG tile 10 units wide at 1.03 pixels per unit would be 10.3 pixels; it gets 11, and its
  // drawing is scaled by 11 / 10 to fill them. The pattern matrix below undoes this, so the tile
  // still covers 10 units. In a PDF, a tile 8 units wide and high is scaled by 32 to 256.
  const double across = wholePixels(std::min(width * scale, static_cast<double>(kMaxTileSide)));
  const double down = wholePixels(std::min(height * scale, static_cast<double>(kMaxTileSide)));
  cairo_surface_t *surface;
  if (format_ == Format::Pdf) {
    const cairo_rectangle_t extents{0, 0, across, down};
    surface = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
  } else {
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(across), static_cast<int>(down));
  }
  cairo_t *t = cairo_create(surface);
  cairo_scale(t, across / width, down / height);
  cairo_set_source_rgb(t, foreground.red / 255.0, foreground.green / 255.0, foreground.blue / 255.0);
  if (paint == AreaPaint::Pattern) {
    const double cell = picture::tileCell(frame);
    cells.forEachRun([&](int x, int y, int run) { cairo_rectangle(t, x * cell, y * cell, run * cell, cell); });
    cairo_fill(t);
  } else {
    // The line runs at mid-height so that its full width lies inside the tile; repeated, it gives
    // parallels one spacing apart.
    cairo_move_to(t, 0, height / 2);
    cairo_line_to(t, width, height / 2);
    if (hatch.crossed) {
      cairo_move_to(t, width / 2, 0);
      cairo_line_to(t, width / 2, height);
    }
    cairo_set_line_width(t, picture::hairline(frame));
    cairo_stroke(t);
  }
  cairo_destroy(t);
  cairo_pattern_t *pattern = cairo_pattern_create_for_surface(surface);
  // The pattern holds its own reference to the surface.
  cairo_surface_destroy(surface);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
  // Tiles stand upright on the page, hatches turned as seen there (the page's y runs downward).
  cairo_matrix_t m;
  // Built as the way from tile to picture, then inverted, because cairo wants the matrix from
  // picture to pattern; the last factor turns units into the surface's pixels. The angle is
  // negated because y runs downward, so a hatch of 45 degrees rises to the right on the page. With
  // no translation the tiling starts at the picture's origin, and neighbouring areas with the same
  // tile continue each other.
  cairo_matrix_init_scale(&m, frame.xSign(), frame.ySign());
  if (paint == AreaPaint::Hatch && hatch.angle != 0) cairo_matrix_rotate(&m, -hatch.angle * std::numbers::pi / 180);
  cairo_matrix_invert(&m);
  cairo_matrix_t units;
  cairo_matrix_init_scale(&units, across / width, down / height);
  cairo_matrix_multiply(&m, &m, &units);
  cairo_pattern_set_matrix(pattern, &m);
  tiles_.emplace(key, pattern);
  return pattern;
}

// Paints the current path and clears it. Fills preserve the path so that the edge can be stroked
// from it afterwards, on top of the paint.
void Picture::finishArea(bool evenOdd) {
  const picture::AreaLook look = picture::areaLook(state_);
  cairo_set_fill_rule(cr_, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  switch (look.paint) {
    case AreaPaint::Solid: setColor(state_.fill.color); cairo_fill_preserve(cr_); break;
    case AreaPaint::Pattern:
    case AreaPaint::Hatch:
      // The tiles' background, unless the fill is transparent: under the whole area, so that
      // no seam between tiles shows it.
      if (!state_.fill.transparent) {
        setColor(state_.fill.auxiliaryColor);
        cairo_fill_preserve(cr_);
      }
      cairo_set_source(cr_, tile(look.paint));
      cairo_fill_preserve(cr_);
      break;
    case AreaPaint::None: break;
  }
  // Markers, arrowheads and round line ends are filled without setting a rule and need this one.
  cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
  const devices::EdgeAttributes &edge = state_.edge;
  if (edge.visible)
    stroke(edge.color, edge.width, edge.type);
  else if (look.outlineInFillColor)
    stroke(state_.fill.color, 0, DRV_LINE_SOLID);
  // With neither edge nor outline the path is still there and would become part of the next
  // element.
  cairo_new_path(cr_);
}

// The even-odd rule leaves parts enclosed twice unpainted, such as the middle of a five-pointed
// star drawn in one stroke.
void Picture::polygon(std::span<const Vec> points) {
  if (points.empty()) return;
  begin();
  pathThrough(cr_, points);
  cairo_close_path(cr_);
  finishArea(true);
  if (page_.crop) picture::extendByArea(drawn_, state_, frame(), points, true);
}

void Picture::rectangle(Vec first, Vec second) {
  begin();
  cairo_rectangle(cr_, std::min(first.x, second.x), std::min(first.y, second.y), std::abs(first.x - second.x),
                  std::abs(first.y - second.y));
  finishArea(false);
  if (page_.crop) picture::extendByBox(drawn_, state_, frame(), first, second);
}

void Picture::roundedRectangle(Vec first, Vec second, Vec radii) {
  begin();
  const double x = std::min(first.x, second.x), y = std::min(first.y, second.y);
  const double width = std::abs(first.x - second.x), height = std::abs(first.y - second.y);
  // Radii are limited to half the side: a 10 x 4 box with radii 6 and 1 gets 5 and 1.
  const double rx = std::min(std::abs(radii.x), width / 2), ry = std::min(std::abs(radii.y), height / 2);
  // A zero radius would also make the scaling in corner impossible to invert, which puts a cairo
  // context into a lasting error state.
  if (rx <= 0 || ry <= 0) {  // no rounding without both radii
    cairo_rectangle(cr_, x, y, width, height);
  } else {
    // Each corner a quarter of the ellipse rx x ry, clockwise on the page from the top right.
    auto corner = [&](double cx, double cy, double from) {
      cairo_matrix_t saved;
      cairo_get_matrix(cr_, &saved);
      cairo_translate(cr_, cx, cy);
      cairo_scale(cr_, rx, ry);
      cairo_arc(cr_, 0, 0, 1, from, from + std::numbers::pi / 2);
      cairo_set_matrix(cr_, &saved);
    };
    constexpr double kQuarter = std::numbers::pi / 2;
    cairo_new_sub_path(cr_);
    // cairo_arc joins each corner to the one before by a straight line, which makes three of the
    // sides; closing the path makes the fourth.
    corner(x + width - rx, y + ry, -kQuarter);
    corner(x + width - rx, y + height - ry, 0);
    corner(x + rx, y + height - ry, kQuarter);
    corner(x + rx, y + ry, 2 * kQuarter);
    cairo_close_path(cr_);
  }
  finishArea(false);
  if (page_.crop) picture::extendByBox(drawn_, state_, frame(), first, second);
}

void Picture::circle(Vec centre, double radius) {
  begin();
  cairo_new_sub_path(cr_);
  cairo_arc(cr_, centre.x, centre.y, radius, 0, 2 * std::numbers::pi);
  cairo_close_path(cr_);
  finishArea(false);
  if (page_.crop) picture::extendByBox(drawn_, state_, frame(), centre - Vec{radius, radius}, centre + Vec{radius, radius});
}

void Picture::ellipse(const ConjugateEllipse &e) {
  begin();
  // The matrix of a flat ellipse has no inverse, and applying it in arcPath would put the context
  // into an error state and so fail the whole picture.
  if (e.degenerate()) {  // flat: its two diameters as lines
    const Vec ends[] = {e.centre - e.a, e.centre + e.a, e.centre - e.b, e.centre + e.b};
    cairo_move_to(cr_, ends[0].x, ends[0].y);
    cairo_line_to(cr_, ends[1].x, ends[1].y);
    cairo_move_to(cr_, ends[2].x, ends[2].y);
    cairo_line_to(cr_, ends[3].x, ends[3].y);
    finishArea(false);
    if (page_.crop) picture::extendByArea(drawn_, state_, frame(), ends, false);
    return;
  }
  arcPath(cr_, e, {0, 2 * std::numbers::pi}, true);
  cairo_close_path(cr_);
  finishArea(false);
  // Half the sides of the upright box around the ellipse: x offsets 3 and 4 of the two diameters
  // reach 5, the maximum of 3 cos t + 4 sin t.
  const Vec reach{std::hypot(e.a.x, e.b.x), std::hypot(e.a.y, e.b.y)};
  if (page_.crop) picture::extendByBox(drawn_, state_, frame(), e.centre - reach, e.centre + reach);
}

void Picture::arc(const ConjugateEllipse &e, Vec start, Vec end, int closeType) {
  begin();
  if (e.degenerate()) return;  // no arc to follow
  const picture::ArcSpan span = picture::arcSpan(e, start, end);
  // An open arc is a line, with line attributes and arrowheads; a closed one is an area with fill
  // and edge.
  if (closeType < 0) {
    const picture::OpenArc arc = picture::openArc(state_, frame(), e, span);
    arcPath(cr_, e, arc.drawn, true);
    const Vec ends[] = {e.at(arc.drawn.t0), e.at(arc.drawn.t0 + arc.drawn.sweep)};
    strokeLine(ends);
    if (arc.arrowed) arrowheads(*arc.arrowed);
    if (page_.crop) picture::extendByLine(drawn_, state_, frame(), picture::arcPoints(e, arc.drawn, arc.samples), arc.arrowed);
    return;
  }
  arcPath(cr_, e, span, true);
  // A pie goes through the centre before closing; a chord closes straight from the arc's end to
  // its start.
  if (closeType == DRV_CLOSE_PIE) cairo_line_to(cr_, e.centre.x, e.centre.y);
  cairo_close_path(cr_);
  finishArea(false);
  if (page_.crop) {
    std::vector<Vec> outline = picture::arcPoints(e, span, 64);
    if (closeType == DRV_CLOSE_PIE) outline.push_back(e.centre);
    picture::extendByArea(drawn_, state_, frame(), outline, true);
  }
}

// ---- The page -------------------------------------------------------------------------------

bool Picture::finish() {
  // A picture without elements still gets its page here.
  begin();
  cairo_surface_t *page = surface_;
  if (page_.crop) {
    // The drawn box, the recording laid on it unscaled.
    const picture::PageBox box = picture::pageBox(frame(), drawn_, true);
    const double width = pageLength(box.width), height = pageLength(box.height);
    page = format_ == Format::Pdf
               ? cairo_pdf_surface_create_for_stream(write_, closure_, width, height)
               : cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height));
    cairo_t *cr = cairo_create(page);
    if (page_.background) {
      const devices::Rgb c = state_.background;
      cairo_set_source_rgb(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0);
      cairo_paint(cr);
    }
    // The recording is complete; a context left on it would keep what cairo's PDF output
    // takes of it alive.
    const bool recorded = cairo_status(cr_) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr_);
    cr_ = nullptr;
    if (!recorded) failed_ = true;
    // Moves the box's corner to the page's origin: with box.x = 20 and perUnit_ = 2 the recording
    // shifts 40 to the left.
    cairo_set_source_surface(cr, surface_, -box.x * perUnit_, -box.y * perUnit_);
    cairo_paint(cr);
    cairo_destroy(cr);
  }
  bool ok = !failed_ && (cr_ == nullptr || cairo_status(cr_) == CAIRO_STATUS_SUCCESS) &&
            cairo_surface_status(page) == CAIRO_STATUS_SUCCESS;
  if (format_ == Format::Png) {
    cairo_surface_flush(page);
    ok = ok && cairo_surface_write_to_png_stream(page, write_, closure_) == CAIRO_STATUS_SUCCESS;
  }
  // A PDF's remaining bytes go out through write_ here, so a failed write may show only in the
  // status read afterwards. After this the page makes no further calls to write_.
  cairo_surface_finish(page);
  ok = ok && cairo_surface_status(page) == CAIRO_STATUS_SUCCESS;
  // surface_ itself is left to the destructor; only a page made for cropping is released here.
  if (page != surface_) cairo_surface_destroy(page);
  return ok;
}

}  // namespace img::cairo
