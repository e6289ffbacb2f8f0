/*
 * Writes the driver's operations as lines of text, an operation's name followed by its arguments
 * in a fixed order. The methods build a TraceLine and pass it to emit, which writes it to the
 * output, or holds it in memory while no output is open. Opening the workstation writes the held
 * text ahead of its own line, so the trace keeps its order. Closing the workstation only flushes;
 * the output stays open until the driver is closed. Null pointers are mostly written as the word
 * null, so a missing argument shows in the trace.
 */
#include "devices/trace_device.h"

namespace img::devices {

std::string TraceDevice::takeHeld() {
  std::string held;
  // The swap leaves held_ empty, so the same lines cannot be written twice.
  held.swap(held_);
  return held;
}

// The one place where finished lines leave the device, so the choice between holding and writing
// and the check for failure are made here.
void TraceDevice::emit(TraceLine &line) {
  const std::string &text = line.finish();
  if (!output_.isOpen()) {
    // A line that would pass the limit is dropped whole, never cut. A shorter line after it may
    // still fit and be kept.
    if (held_.size() + text.size() <= kMaxHeldBytes) held_ += text;
    return;
  }
  output_.write(text);
  // Writing goes on after a failure, but fail is called only for the first one, so a full disk
  // does not raise an error for each later line.
  if (output_.failed() && !failureReported_) {
    failureReported_ = true;
    fail(DRV_STATUS_OUTPUT_FAILED);
  }
}

// `points` must be null or lead to two points. Null writes a single null for both, so a rectangle
// reads either as two points, such as (1,2) (3,4), or as one null.
TraceLine &TraceDevice::pair(TraceLine &line, const DrvPoint *points) {
  if (points == nullptr) return line.point(nullptr);
  return line.point(&points[0]).point(&points[1]);
}

// ---- Workstation ------------------------------------------------------------------------

int16_t TraceDevice::openWorkstation(const OpenRequest &request) {
  // When the open fails nothing has been taken from held_, so the lines held so far are kept.
  if (!output_.open(request.openParameter)) return DRV_STATUS_OUTPUT_NOT_CREATED;
  // The order matters: the calls handed over in the request, then this device's own held lines,
  // then the line for the open itself.
  output_.write(request.heldCalls);
  output_.write(takeHeld());
  // The status block is written only as 1 or 0 for present or null; its address would differ from
  // run to run and make traces hard to compare.
  emit(TraceLine("openWorkstation")
           .quoted(request.device)
           .quoted(request.openParameter)
           .number(request.zero)
           .unsignedNumber(request.hostValue)
           .number(request.statusBlock != nullptr ? 1 : 0));
  return 0;
}

void TraceDevice::activateWorkstation(const char *device) {
  emit(TraceLine("activateWorkstation").quoted(device));
}
void TraceDevice::deactivateWorkstation() { emit(TraceLine("deactivateWorkstation")); }

int16_t TraceDevice::closeWorkstation() {
  // The line is emitted before the flush so that the flush covers it too, and the result tells the
  // caller whether the trace got out.
  emit(TraceLine("closeWorkstation"));
  return output_.flush() ? 0 : DRV_STATUS_OUTPUT_FAILED;
}

void TraceDevice::closeDriver() {
  // This must come before the close, while emit still finds the output open.
  emit(TraceLine("closeDriver"));
  output_.close();
}

// ---- Picture ----------------------------------------------------------------------------

void TraceDevice::beginPicture(const char *name) { emit(TraceLine("beginPicture").quoted(name)); }
void TraceDevice::beginPictureBody() { emit(TraceLine("beginPictureBody")); }
// A bare temporary like this one takes the rvalue overload of emit. Calls chained onto a TraceLine
// return a reference to it instead, which stays valid because the temporary lives until emit
// returns.
void TraceDevice::endPicture() { emit(TraceLine("endPicture")); }
void TraceDevice::hostTexts(const char *text1, const char *text2, const char *text3) {
  emit(TraceLine("hostTexts").quoted(text1).quoted(text2).quoted(text3));
}

// ---- Precisions and picture-wide settings -------------------------------------------------

void TraceDevice::vdcType(int32_t v) { emit(TraceLine("vdcType").number(v)); }
void TraceDevice::integerPrecision(int32_t v) { emit(TraceLine("integerPrecision").number(v)); }
void TraceDevice::indexPrecision(int32_t v) { emit(TraceLine("indexPrecision").number(v)); }
void TraceDevice::colorPrecision(int32_t v) { emit(TraceLine("colorPrecision").number(v)); }
void TraceDevice::colorIndexPrecision(int32_t v) {
  emit(TraceLine("colorIndexPrecision").number(v));
}
void TraceDevice::textPrecision(int32_t v) { emit(TraceLine("textPrecision").number(v)); }
void TraceDevice::extraAttribute1(int32_t v) { emit(TraceLine("extraAttribute1").number(v)); }
void TraceDevice::extraAttribute2(int32_t v) { emit(TraceLine("extraAttribute2").number(v)); }

void TraceDevice::fontList(int32_t count, const char *const *names) {
  TraceLine line("fontList");
  // The count is written even when the names are null, so a trace shows what the caller claimed.
  // With names, count must not exceed the array; a null entry is written as null.
  line.number(count);
  if (names != nullptr)
    for (int32_t i = 0; i < count; ++i) line.quoted(names[i]);
  emit(line);
}

void TraceDevice::scalingMode(int32_t mode, double factor) {
  emit(TraceLine("scalingMode").number(mode).real(factor));
}
void TraceDevice::vdcExtent(const DrvPoint *rect) {
  // The line has a name because pair takes it by reference, and a temporary cannot bind to that.
  TraceLine line("vdcExtent");
  emit(pair(line, rect));
}
void TraceDevice::deviceViewport(const DrvPoint *rect) {
  TraceLine line("deviceViewport");
  emit(pair(line, rect));
}
void TraceDevice::backgroundColor(const drvrgb *color) {
  emit(TraceLine("backgroundColor").rgb(color));
}

void TraceDevice::colorTable(int32_t first, int32_t count, const drvrgb *colors) {
  TraceLine line("colorTable");
  // The first index and the count stand before the colours, so the trace shows which entries were
  // set even when the array is null.
  line.number(first).number(count);
  if (colors != nullptr)
    for (int32_t i = 0; i < count; ++i) line.rgb(&colors[i]);
  emit(line);
}

// ---- Attributes -------------------------------------------------------------------------

void TraceDevice::auxiliaryColor(const DrvColorRecord *c) {
  emit(TraceLine("auxiliaryColor").value(c));
}
void TraceDevice::transparency(int32_t flag) { emit(TraceLine("transparency").number(flag)); }
// Only the low 16 bits count, read as a signed number: 65535 is written as -1. Other types and
// indexes that go through short16 are treated alike.
void TraceDevice::lineType(int32_t type) { emit(TraceLine("lineType").short16(type)); }
void TraceDevice::lineWidth(const DrvWidthRecord *w) { emit(TraceLine("lineWidth").value(w)); }
void TraceDevice::lineColor(const DrvColorRecord *c) { emit(TraceLine("lineColor").value(c)); }
void TraceDevice::markerType(int32_t type) { emit(TraceLine("markerType").short16(type)); }
void TraceDevice::markerSize(const DrvSizeRecord *s) { emit(TraceLine("markerSize").value(s)); }
void TraceDevice::markerColor(const DrvColorRecord *c) {
  emit(TraceLine("markerColor").value(c));
}
void TraceDevice::interiorStyle(int32_t style) {
  emit(TraceLine("interiorStyle").number(style));
}
void TraceDevice::fillColor(const DrvColorRecord *c) { emit(TraceLine("fillColor").value(c)); }
void TraceDevice::hatchIndex(int32_t hatch) { emit(TraceLine("hatchIndex").short16(hatch)); }
void TraceDevice::patternIndex(int32_t pattern) {
  emit(TraceLine("patternIndex").number(pattern));
}
void TraceDevice::edgeType(int32_t type) { emit(TraceLine("edgeType").short16(type)); }
void TraceDevice::edgeWidth(const DrvWidthRecord *w) { emit(TraceLine("edgeWidth").value(w)); }
void TraceDevice::edgeColor(const DrvColorRecord *c) { emit(TraceLine("edgeColor").value(c)); }
void TraceDevice::edgeVisibility(int32_t flag) {
  emit(TraceLine("edgeVisibility").number(flag));
}

void TraceDevice::patternTable(int32_t index, int32_t columns, int32_t rows, int32_t zero,
                               const uint8_t *rowBytes) {
  TraceLine line("patternTable");
  line.number(index).number(columns).number(rows).number(zero);
  // The number of bytes comes from Pattern::byteCount and not from the caller, so `rowBytes` must
  // hold at least that many. Null ends the line after the four numbers.
  if (rowBytes != nullptr)
    for (int32_t i = 0; i < Pattern::byteCount(columns, rows); ++i) line.hexByte(rowBytes[i]);
  emit(line);
}

// The two parameters arrive as the bit patterns of doubles and are written as real numbers:
// 0x3FF0000000000000 appears as 1.
void TraceDevice::lineEndStyle(int32_t which, int32_t kind, uint64_t first, uint64_t second) {
  emit(TraceLine("lineEndStyle").number(which).number(kind).realBits(first).realBits(second));
}

// ---- Primitives -------------------------------------------------------------------------

void TraceDevice::polyline(int32_t count, const DrvPoint *points) {
  // A null array writes the count alone, without the word null that single points get.
  emit(TraceLine("polyline").points(count, points));
}
void TraceDevice::polymarker(int32_t count, const DrvPoint *points) {
  emit(TraceLine("polymarker").points(count, points));
}
void TraceDevice::polygon(int32_t count, const DrvPoint *points) {
  emit(TraceLine("polygon").points(count, points));
}
void TraceDevice::rectangle(const DrvPoint *corners) {
  TraceLine line("rectangle");
  emit(pair(line, corners));
}
void TraceDevice::circle(const DrvPoint *centre, uint32_t radius) {
  // The radius is unsigned, so values from 2^31 up are written as they are and not as negative
  // numbers.
  emit(TraceLine("circle").point(centre).unsignedNumber(radius));
}
void TraceDevice::circularArcCentre(const DrvPoint *centre, const DrvPoint *vectors,
                                    uint32_t radius) {
  TraceLine line("circularArcCentre");
  line.point(centre);
  // The radius follows the vectors, as in the parameter list; pair returns the line so that more
  // can be chained on.
  emit(pair(line, vectors).unsignedNumber(radius));
}
void TraceDevice::circularArcCentreClose(const DrvPoint *centre, const DrvPoint *vectors,
                                         uint32_t radius, int32_t closeType) {
  TraceLine line("circularArcCentreClose");
  line.point(centre);
  emit(pair(line, vectors).unsignedNumber(radius).number(closeType));
}
void TraceDevice::ellipse(const DrvPoint *centre, const DrvPoint *endpoints) {
  TraceLine line("ellipse");
  line.point(centre);
  emit(pair(line, endpoints));
}
void TraceDevice::ellipticalArc(const DrvPoint *centre, const DrvPoint *endpoints,
                                const DrvPoint *vectors) {
  TraceLine line("ellipticalArc");
  line.point(centre);
  // The result can be ignored here, since pair adds to `line` itself.
  pair(line, endpoints);
  emit(pair(line, vectors));
}
void TraceDevice::ellipticalArcClose(const DrvPoint *centre, const DrvPoint *endpoints,
                                     const DrvPoint *vectors, int32_t closeType) {
  TraceLine line("ellipticalArcClose");
  line.point(centre);
  pair(line, endpoints);
  emit(pair(line, vectors).number(closeType));
}
void TraceDevice::roundedRectangle(const DrvPoint *corners, const DrvPoint *radii) {
  TraceLine line("roundedRectangle");
  // `radii` is a single point, unlike the two corners, so it must not go through pair.
  emit(pair(line, corners).point(radii));
}

// ---- Text -------------------------------------------------------------------------------

void TraceDevice::text(const DrvPoint *position, int32_t finalFlag, const char *chars) {
  emit(TraceLine("text").point(position).number(finalFlag).quoted(chars));
}
void TraceDevice::restrictedText(const DrvPoint *extent, const DrvPoint *position,
                                 int32_t finalFlag, const char *chars) {
  emit(TraceLine("restrictedText").point(extent).point(position).number(finalFlag).quoted(chars));
}
void TraceDevice::textFontIndex(int32_t font) { emit(TraceLine("textFontIndex").number(font)); }
void TraceDevice::textColor(const DrvColorRecord *c) { emit(TraceLine("textColor").value(c)); }
void TraceDevice::characterHeight(int32_t height) {
  emit(TraceLine("characterHeight").short16(height));
}
void TraceDevice::characterOrientation(const DrvPoint *vectors) {
  TraceLine line("characterOrientation");
  emit(pair(line, vectors));
}
void TraceDevice::textAlignment(const DrvAlignment *alignment, const uint64_t *zeros) {
  TraceLine line("textAlignment");
  // point(nullptr) serves here just to write the word null. One null replaces two numbers, so a
  // full line has four values, such as 1 3 0 0, and one with both pointers null has two.
  if (alignment == nullptr)
    line.point(nullptr);
  else
    line.number(alignment->horizontal).number(alignment->vertical);
  if (zeros == nullptr)
    line.point(nullptr);
  else
    line.unsignedNumber(zeros[0]).unsignedNumber(zeros[1]);
  emit(line);
}
void TraceDevice::underline(int32_t on, const DrvColorRecord *c) {
  emit(TraceLine("underline").number(on).value(c));
}
void TraceDevice::shadow(int32_t on, const DrvColorRecord *c, const DrvPoint *offset) {
  // The colour and the offset are written even when the flag is off, and either may be null on its
  // own.
  emit(TraceLine("shadow").number(on).value(c).point(offset));
}
void TraceDevice::outline(int32_t on, int32_t zero, const DrvColorRecord *c) {
  emit(TraceLine("outline").number(on).number(zero).value(c));
}

// ---- Errors -----------------------------------------------------------------------------

void TraceDevice::inquireError(int32_t one) { emit(TraceLine("inquireError").number(one)); }
void TraceDevice::resetError() { emit(TraceLine("resetError")); }

}  // namespace img::devices
