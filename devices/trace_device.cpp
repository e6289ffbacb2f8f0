/*
 * Records the driver calls it receives as text, one line for each, made of the operation's name
 * and then its arguments in the order of the call. An operation builds a TraceLine and hands it to
 * emit, which writes it to output_ or, while that is not open, keeps it in held_ up to a size
 * limit. Opening the workstation is what opens output_; the held text is written first, so the
 * trace keeps the order of the calls. A null pointer is checked for here before an array is
 * indexed, and single records are passed on to TraceLine as they come.
 */
#include "devices/trace_device.h"

namespace img::devices {

namespace {

// A line that starts with the name of the operation in `Slot`.
template <int Slot>
TraceLine lineFor() {
  // The operation is a template argument, so a line's name is tied at compile time to the DRV_
  // constant the method names.
  return TraceLine(DrvOperation<Slot>::name);
}

}  // namespace

// The swap leaves held_ empty, so text that has been handed over cannot be written a second time.
std::string TraceDevice::takeHeld() {
  std::string held;
  held.swap(held_);
  return held;
}

// Every operation ends here. Before the output is open the line is only held; afterwards it is
// written, and a failing output is reported through fail.
void TraceDevice::emit(TraceLine &line) {
  const std::string &text = line.finish();
  if (!output_.isOpen()) {
    // A line that does not fit is dropped whole, never cut. With 10 bytes of room left a line of
    // 12 is lost, yet a later one of 8 is still held.
    if (held_.size() + text.size() <= kMaxHeldBytes) held_ += text;
    return;
  }
  output_.write(text);
  // The flag limits the report to one, although later lines are still passed to the output.
  if (output_.failed() && !failureReported_) {
    failureReported_ = true;
    fail(DRV_STATUS_OUTPUT_FAILED);
  }
}

// Appends an array of exactly two points. A null array gives a single null point instead of two,
// and is never indexed. The line is returned so that further arguments can be chained.
TraceLine &TraceDevice::pair(TraceLine &line, const DrvPoint *points) {
  if (points == nullptr) return line.point(nullptr);
  return line.point(&points[0]).point(&points[1]);
}

// ---- Workstation ------------------------------------------------------------------------

int16_t TraceDevice::openWorkstation(const OpenRequest &request) {
  // This has to come before takeHeld: when the open fails, the held text stays where it is and no
  // line is made for the call.
  if (!output_.open(request.openParameter)) return DRV_STATUS_OUTPUT_NOT_CREATED;
  // Calls that another TraceDevice held come first, then this device's own, then the line for the
  // opening itself. Changing this order would put the trace out of sequence.
  if (earlierCalls_ != nullptr) output_.write(earlierCalls_->takeHeld());
  output_.write(takeHeld());
  // The output is open by now, so this line is written and not held. Of the status block only its
  // presence is recorded, as 1 or 0.
  emit(lineFor<DRV_OPEN_WORKSTATION>()
           .quoted(request.device)
           .quoted(request.openParameter)
           .number(request.zero)
           .unsignedNumber(request.hostValue)
           .number(request.statusBlock != nullptr ? 1 : 0));
  return 0;
}

void TraceDevice::activateWorkstation(const char *device) {
  emit(lineFor<DRV_ACTIVATE_WORKSTATION>().quoted(device));
}
void TraceDevice::deactivateWorkstation() { emit(lineFor<DRV_DEACTIVATE_WORKSTATION>()); }

int16_t TraceDevice::closeWorkstation() {
  // The line goes out before the flush so that the flush covers it, and the result tells the
  // caller whether the trace was written out. The output stays open, which lets closeDriver still
  // add its line.
  emit(lineFor<DRV_CLOSE_WORKSTATION>());
  return output_.flush() ? 0 : DRV_STATUS_OUTPUT_FAILED;
}

void TraceDevice::closeDriver() {
  // The line must be emitted before the close, or it would be held in memory instead of written.
  emit(lineFor<DRV_CLOSE_DRIVER>());
  output_.close();
}

// ---- Picture ----------------------------------------------------------------------------

void TraceDevice::beginPicture(const char *name) { emit(lineFor<DRV_BEGIN_PICTURE>().quoted(name)); }
void TraceDevice::beginPictureBody() { emit(lineFor<DRV_BEGIN_PICTURE_BODY>()); }
void TraceDevice::endPicture() { emit(lineFor<DRV_END_PICTURE>()); }
void TraceDevice::hostTexts(const char *text1, const char *text2, const char *text3) {
  emit(lineFor<DRV_HOST_TEXTS>().quoted(text1).quoted(text2).quoted(text3));
}

// ---- Precisions and picture-wide settings -------------------------------------------------

void TraceDevice::vdcType(int32_t v) { emit(lineFor<DRV_VDC_TYPE>().number(v)); }
void TraceDevice::integerPrecision(int32_t v) { emit(lineFor<DRV_INTEGER_PRECISION>().number(v)); }
void TraceDevice::indexPrecision(int32_t v) { emit(lineFor<DRV_INDEX_PRECISION>().number(v)); }
void TraceDevice::colorPrecision(int32_t v) { emit(lineFor<DRV_COLOR_PRECISION>().number(v)); }
void TraceDevice::colorIndexPrecision(int32_t v) {
  emit(lineFor<DRV_COLOR_INDEX_PRECISION>().number(v));
}
void TraceDevice::textPrecision(int32_t v) { emit(lineFor<DRV_TEXT_PRECISION>().number(v)); }
void TraceDevice::extraAttribute1(int32_t v) { emit(lineFor<DRV_EXTRA_ATTRIBUTE_1>().number(v)); }
void TraceDevice::extraAttribute2(int32_t v) { emit(lineFor<DRV_EXTRA_ATTRIBUTE_2>().number(v)); }

// The count is recorded as given even if `names` is null, in which case no names follow. A count
// of zero or less also writes none.
void TraceDevice::fontList(int32_t count, const char *const *names) {
  TraceLine line = lineFor<DRV_FONT_LIST>();
  line.number(count);
  if (names != nullptr)
    for (int32_t i = 0; i < count; ++i) line.quoted(names[i]);
  emit(line);
}

void TraceDevice::scalingMode(int32_t mode, double factor) {
  emit(lineFor<DRV_SCALING_MODE>().number(mode).real(factor));
}
void TraceDevice::vdcExtent(const DrvPoint *rect) {
  // The line needs a name here because pair takes a non-const reference, which a temporary cannot
  // bind to. The other methods that call pair do the same.
  TraceLine line = lineFor<DRV_VDC_EXTENT>();
  emit(pair(line, rect));
}
void TraceDevice::deviceViewport(const DrvPoint *rect) {
  TraceLine line = lineFor<DRV_DEVICE_VIEWPORT>();
  emit(pair(line, rect));
}
void TraceDevice::backgroundColor(const drvrgb *color) {
  emit(lineFor<DRV_BACKGROUND_COLOR>().rgb(color));
}

// `first` is recorded but is not an offset into `colors`: with first 16 and count 3, entries 0 to
// 2 of the array are read. A null array leaves just the two numbers.
void TraceDevice::colorTable(int32_t first, int32_t count, const drvrgb *colors) {
  TraceLine line = lineFor<DRV_COLOR_TABLE>();
  line.number(first).number(count);
  if (colors != nullptr)
    for (int32_t i = 0; i < count; ++i) line.rgb(&colors[i]);
  emit(line);
}

// ---- Attributes -------------------------------------------------------------------------

void TraceDevice::auxiliaryColor(const DrvColorRecord *c) {
  emit(lineFor<DRV_AUXILIARY_COLOR>().value(c));
}
void TraceDevice::transparency(int32_t flag) { emit(lineFor<DRV_TRANSPARENCY>().number(flag)); }
void TraceDevice::lineType(int32_t type) { emit(lineFor<DRV_LINE_TYPE>().short16(type)); }
void TraceDevice::lineWidth(const DrvWidthRecord *w) { emit(lineFor<DRV_LINE_WIDTH>().value(w)); }
void TraceDevice::lineColor(const DrvColorRecord *c) { emit(lineFor<DRV_LINE_COLOR>().value(c)); }
void TraceDevice::markerType(int32_t type) { emit(lineFor<DRV_MARKER_TYPE>().short16(type)); }
void TraceDevice::markerSize(const DrvSizeRecord *s) { emit(lineFor<DRV_MARKER_SIZE>().value(s)); }
void TraceDevice::markerColor(const DrvColorRecord *c) {
  emit(lineFor<DRV_MARKER_COLOR>().value(c));
}
void TraceDevice::interiorStyle(int32_t style) {
  emit(lineFor<DRV_INTERIOR_STYLE>().number(style));
}
void TraceDevice::fillColor(const DrvColorRecord *c) { emit(lineFor<DRV_FILL_COLOR>().value(c)); }
void TraceDevice::hatchIndex(int32_t hatch) { emit(lineFor<DRV_HATCH_INDEX>().short16(hatch)); }
void TraceDevice::patternIndex(int32_t pattern) {
  emit(lineFor<DRV_PATTERN_INDEX>().number(pattern));
}
void TraceDevice::edgeType(int32_t type) { emit(lineFor<DRV_EDGE_TYPE>().short16(type)); }
void TraceDevice::edgeWidth(const DrvWidthRecord *w) { emit(lineFor<DRV_EDGE_WIDTH>().value(w)); }
void TraceDevice::edgeColor(const DrvColorRecord *c) { emit(lineFor<DRV_EDGE_COLOR>().value(c)); }
void TraceDevice::edgeVisibility(int32_t flag) {
  emit(lineFor<DRV_EDGE_VISIBILITY>().number(flag));
}

void TraceDevice::patternTable(int32_t index, int32_t columns, int32_t rows, int32_t zero,
                               const uint8_t *rowBytes) {
  TraceLine line = lineFor<DRV_PATTERN_TABLE>();
  line.number(index).number(columns).number(rows).number(zero);
  // The number of bytes is not passed in but follows from columns and rows through
  // Pattern::byteCount, so `rowBytes` must hold at least that many. It is worked out once, before
  // the loop.
  if (rowBytes != nullptr)
    for (int32_t i = 0, bytes = Pattern::byteCount(columns, rows); i < bytes; ++i) line.hexByte(rowBytes[i]);
  emit(line);
}

void TraceDevice::lineEndStyle(int32_t which, int32_t kind, uint64_t first, uint64_t second) {
  // The last two arguments arrive as 64-bit integers and are handed on as such to realBits, with
  // no conversion to double on the way.
  emit(lineFor<DRV_LINE_END_STYLE>().number(which).number(kind).realBits(first).realBits(second));
}

// ---- Primitives -------------------------------------------------------------------------

void TraceDevice::polyline(int32_t count, const DrvPoint *points) {
  // The count and the pointer go to TraceLine together, so this method never reads the points
  // itself; polymarker and polygon work the same way.
  emit(lineFor<DRV_POLYLINE>().points(count, points));
}
void TraceDevice::polymarker(int32_t count, const DrvPoint *points) {
  emit(lineFor<DRV_POLYMARKER>().points(count, points));
}
void TraceDevice::polygon(int32_t count, const DrvPoint *points) {
  emit(lineFor<DRV_POLYGON>().points(count, points));
}
void TraceDevice::rectangle(const DrvPoint *corners) {
  TraceLine line = lineFor<DRV_RECTANGLE>();
  emit(pair(line, corners));
}
void TraceDevice::circle(const DrvPoint *centre, uint32_t radius) {
  emit(lineFor<DRV_CIRCLE>().point(centre).unsignedNumber(radius));
}
void TraceDevice::circularArcCentre(const DrvPoint *centre, const DrvPoint *vectors,
                                    uint32_t radius) {
  TraceLine line = lineFor<DRV_CIRCULAR_ARC_CENTRE>();
  line.point(centre);
  // pair returns the same line, so the radius lands after the two vectors, as in the call.
  emit(pair(line, vectors).unsignedNumber(radius));
}
void TraceDevice::circularArcCentreClose(const DrvPoint *centre, const DrvPoint *vectors,
                                         uint32_t radius, int32_t closeType) {
  TraceLine line = lineFor<DRV_CIRCULAR_ARC_CENTRE_CLOSE>();
  line.point(centre);
  emit(pair(line, vectors).unsignedNumber(radius).number(closeType));
}
void TraceDevice::ellipse(const DrvPoint *centre, const DrvPoint *endpoints) {
  TraceLine line = lineFor<DRV_ELLIPSE>();
  line.point(centre);
  emit(pair(line, endpoints));
}
void TraceDevice::ellipticalArc(const DrvPoint *centre, const DrvPoint *endpoints,
                                const DrvPoint *vectors) {
  // Holds five points when nothing is null: the centre, two endpoints and two vectors. A null
  // array takes one place instead of two, so the number of points in a line can vary.
  TraceLine line = lineFor<DRV_ELLIPTICAL_ARC>();
  line.point(centre);
  pair(line, endpoints);
  emit(pair(line, vectors));
}
void TraceDevice::ellipticalArcClose(const DrvPoint *centre, const DrvPoint *endpoints,
                                     const DrvPoint *vectors, int32_t closeType) {
  TraceLine line = lineFor<DRV_ELLIPTICAL_ARC_CLOSE>();
  line.point(centre);
  pair(line, endpoints);
  // The close type comes last, which makes the line that of ellipticalArc with one more number,
  // apart from the operation's name.
  emit(pair(line, vectors).number(closeType));
}
void TraceDevice::roundedRectangle(const DrvPoint *corners, const DrvPoint *radii) {
  TraceLine line = lineFor<DRV_ROUNDED_RECTANGLE>();
  // `corners` is an array of two points but `radii` is a single one, so it goes through point and
  // not pair.
  emit(pair(line, corners).point(radii));
}

// ---- Text -------------------------------------------------------------------------------

void TraceDevice::text(const DrvPoint *position, int32_t finalFlag, const char *chars) {
  emit(lineFor<DRV_TEXT>().point(position).number(finalFlag).quoted(chars));
}
void TraceDevice::restrictedText(const DrvPoint *extent, const DrvPoint *position,
                                 int32_t finalFlag, const char *chars) {
  // The extent comes before the position, as in the parameters; swapping two points of the same
  // type would compile without a warning.
  emit(lineFor<DRV_RESTRICTED_TEXT>().point(extent).point(position).number(finalFlag).quoted(chars));
}
void TraceDevice::textFontIndex(int32_t font) { emit(lineFor<DRV_TEXT_FONT_INDEX>().number(font)); }
void TraceDevice::textColor(const DrvColorRecord *c) { emit(lineFor<DRV_TEXT_COLOR>().value(c)); }
void TraceDevice::characterHeight(int32_t height) {
  emit(lineFor<DRV_CHARACTER_HEIGHT>().short16(height));
}
void TraceDevice::characterOrientation(const DrvPoint *vectors) {
  TraceLine line = lineFor<DRV_CHARACTER_ORIENTATION>();
  // Two vectors are read from one array, so a non-null `vectors` must hold both.
  emit(pair(line, vectors));
}
// Each of the two pointers is checked on its own, and a null one is written as a null point. With
// no alignment but with zeros, the line holds one null point and then two numbers.
void TraceDevice::textAlignment(const DrvAlignment *alignment, const uint64_t *zeros) {
  TraceLine line = lineFor<DRV_TEXT_ALIGNMENT>();
  if (alignment == nullptr)
    line.point(nullptr);
  else
    line.number(alignment->horizontal).number(alignment->vertical);
  // Both values are recorded as received and not assumed to be zero, so a caller that passes
  // something else shows up in the trace.
  if (zeros == nullptr)
    line.point(nullptr);
  else
    line.unsignedNumber(zeros[0]).unsignedNumber(zeros[1]);
  emit(line);
}
void TraceDevice::underline(int32_t on, const DrvColorRecord *c) {
  // The colour is recorded even when the flag is off, since the trace shows what was passed and
  // not what takes effect. shadow and outline do likewise.
  emit(lineFor<DRV_UNDERLINE>().number(on).value(c));
}
void TraceDevice::shadow(int32_t on, const DrvColorRecord *c, const DrvPoint *offset) {
  emit(lineFor<DRV_SHADOW>().number(on).value(c).point(offset));
}
void TraceDevice::outline(int32_t on, int32_t zero, const DrvColorRecord *c) {
  emit(lineFor<DRV_OUTLINE>().number(on).number(zero).value(c));
}

// ---- Errors -----------------------------------------------------------------------------

void TraceDevice::inquireError(int32_t one) { emit(lineFor<DRV_INQUIRE_ERROR>().number(one)); }
void TraceDevice::resetError() { emit(lineFor<DRV_RESET_ERROR>()); }

}  // namespace img::devices
