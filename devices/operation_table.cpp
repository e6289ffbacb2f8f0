// The operation table: each operation brings the picture state up to date, then hands the
// call to the device that receives it. Pointer arguments may be null; the state skips what
// they would set, and only a device that sees every call gets such a call.
#include "devices/operation_table.h"

#include <bit>
#include <vector>

#include "devices/driver_context.h"

namespace img::devices {

namespace {

// Valid indices run from 0 to 4095; patternTable keeps nothing in the state for one outside that
// range, though the device still gets the call.
constexpr int32_t kMaxPatternIndex = 4096;  // bounds the patterns a context keeps

// No exception leaves an operation: running out of memory becomes the pending error 300
// (and the status of the workstation calls that return one).
template <typename Body>
int32_t guarded(DriverContext *driver, Body body) {
  try {
    // The body's own result passes through, so a workstation status reaches the caller unchanged.
    return body();
  } catch (...) {
    // Whatever was thrown is reported as this one error. raise keeps an error that is already
    // pending, so after an earlier failure this one shows only in the return value.
    driver->raise(DRV_STATUS_NO_MEMORY);
    return DRV_STATUS_NO_MEMORY;
  }
}

// Runs one operation: the state update, then the device call when there is a receiver.
// `complete` is false when a pointer the operation needs is null.
template <typename Update, typename Forward>
int32_t operate(void *context, bool complete, Update update, Forward forward) {
  DriverContext *driver = contextOf(context);
  // closeDriver marks the context closed but does not free it, so a late call can still look it up
  // here. Such a call ends before the picture state or a device is touched.
  if (driver == nullptr || driver->closed()) return 0;
  // The result of guarded is dropped on purpose: these operations return 0 even on failure, and a
  // caller learns of the trouble through inquireError.
  guarded(driver, [&] {
    // The update comes before the forward because the device reads the same PictureState by
    // reference; in the other order it would draw with the previous value. It also runs when
    // nobody receives the call, so a device opened later finds the attributes set before it.
    if (complete) update(driver->state());
    Device *device = driver->receiver();
    // An incomplete call has left the state alone by now. It goes on only to a device that wants
    // every call, which must therefore cope with the null pointers itself.
    if (device == nullptr || (!complete && !device->wantsEveryCall())) return 0;
    forward(*device);
    // takeFailure clears what it returns, so collecting right after the forward raises a failure
    // once, before the caller can make its next inquiry.
    driver->collectFailure(*device);
    return 0;
  });
  return 0;
}

// For operations that leave no trace in the picture state: the update is an empty lambda, while
// the closed, null and failure handling of operate still applies.
template <typename Forward>
int32_t forwardOnly(void *context, bool complete, Forward forward) {
  return operate(context, complete, [](PictureState &) {}, forward);
}

// Reads both points without a check, so a caller passes it only from an update that operate runs
// after the null test. The points stay in the order received; they are not sorted into minimum and
// maximum.
void setPair(Point (&target)[2], const DrvPoint *points) {
  target[0] = pointOf(points[0]);
  target[1] = pointOf(points[1]);
}

// Keeps the low 16 bits and reads them as signed, without clamping: 65537 becomes 1, and 65535
// becomes -1.
int16_t low16(int32_t value) { return static_cast<int16_t>(static_cast<uint16_t>(value)); }

// ---- Workstation, picture, errors -------------------------------------------------------

int32_t openWorkstation(void *c, const char *device, const char *parameter, int32_t zero,
                        uint64_t hostValue, void *statusBlock) {
  // This does not go through operate because the caller needs the status.
  // DriverContext::openWorkstation also does its own check for a closed driver, which answers with
  // an error number here instead of 0.
  DriverContext *driver = contextOf(c);
  if (driver == nullptr) return DRV_STATUS_UNKNOWN_DEVICE;
  // A refused open is told only by this return value; it does not become the pending error.
  // Running out of memory does both.
  return guarded(driver, [&] {
    return driver->openWorkstation(device, parameter, zero, hostValue, statusBlock);
  });
}
// The device name is handed over as received and may be null; the choice of device was already
// made by openWorkstation.
int32_t activateWorkstation(void *c, const char *device) {
  return forwardOnly(c, true, [&](Device &d) { d.activateWorkstation(device); });
}
int32_t deactivateWorkstation(void *c) {
  return forwardOnly(c, true, [&](Device &d) { d.deactivateWorkstation(); });
}
// Bypasses operate so that the device's closing status can be returned. With no workstation open
// the driver lets a receiver see the call and answers 0, so a second close is harmless.
int32_t closeWorkstation(void *c) {
  DriverContext *driver = contextOf(c);
  if (driver == nullptr) return 0;
  return guarded(driver, [&] { return driver->closeWorkstation(); });
}
// After this the operations that go through operate do nothing for the context. The context itself
// stays in the registry until its library record is unloaded, so the pointer the caller holds
// remains usable.
int32_t closeDriver(void *c) {
  DriverContext *driver = contextOf(c);
  if (driver == nullptr) return 0;
  guarded(driver, [&] {
    driver->closeDriver();
    return 0;
  });
  return 0;
}

// A null name is stored as empty text, while the device still gets the null pointer and can tell
// the two apart.
int32_t beginPicture(void *c, const char *name) {
  return operate(
      c, true, [&](PictureState &s) { s.pictureName = name == nullptr ? "" : name; },
      [&](Device &d) { d.beginPicture(name); });
}
int32_t beginPictureBody(void *c) {
  return forwardOnly(c, true, [&](Device &d) { d.beginPictureBody(); });
}
int32_t endPicture(void *c) { return forwardOnly(c, true, [&](Device &d) { d.endPicture(); }); }
int32_t hostTexts(void *c, const char *a, const char *b, const char *t) {
  return operate(
      c, true,
      [&](PictureState &s) {
        const char *texts[3] = {a, b, t};
        // Null is replaced before the assignment because a string cannot be built from a null
        // pointer. A null argument thus clears its text instead of keeping the old one.
        for (int i = 0; i < 3; ++i) s.hostTexts[i] = texts[i] == nullptr ? "" : texts[i];
      },
      [&](Device &d) { d.hostTexts(a, b, t); });
}

int32_t inquireError(void *c, int32_t one, uint32_t *flag, drvError *error) {
  DriverContext *driver = contextOf(c);
  if (driver == nullptr) return 0;
  // The answer is filled in before the device sees the call, so a failure the device meets during
  // this very call shows up in the next inquiry. Asking does not clear the error, and it also
  // works after closeDriver.
  driver->inquire(flag, error);
  return forwardOnly(c, true, [&](Device &d) { d.inquireError(one); });
}
int32_t resetError(void *c) {
  DriverContext *driver = contextOf(c);
  if (driver == nullptr) return 0;
  // Clearing comes first: if the device fails while handling the reset, operate raises that
  // failure afterwards and it stays pending. In the other order the reset would wipe it out.
  driver->resetError();
  return forwardOnly(c, true, [&](Device &d) { d.resetError(); });
}

// ---- Precisions and picture-wide settings -------------------------------------------------

#define IMG_VALUE_OPERATION(name)                                                  \
  int32_t name(void *c, int32_t value) {                                           \
    return forwardOnly(c, true, [&](Device &d) { d.name(value); });                \
  }
// The macro uses one name for both the operation and the Device method, so the two must match. The
// picture state keeps none of these values; a device that needs one has to record it when the call
// arrives.
IMG_VALUE_OPERATION(vdcType)
IMG_VALUE_OPERATION(integerPrecision)
IMG_VALUE_OPERATION(indexPrecision)
IMG_VALUE_OPERATION(colorPrecision)
IMG_VALUE_OPERATION(colorIndexPrecision)
IMG_VALUE_OPERATION(extraAttribute1)
IMG_VALUE_OPERATION(extraAttribute2)
#undef IMG_VALUE_OPERATION

int32_t textPrecision(void *c, int32_t value) {
  // Written out apart from the other precisions because this one is kept in the state, with the
  // text attributes.
  return operate(
      c, true, [&](PictureState &s) { s.text.precision = value; },
      [&](Device &d) { d.textPrecision(value); });
}

int32_t fontList(void *c, int32_t count, const char *const *names) {
  // A count of 0 or less needs no names, so a null pointer is then accepted and the call simply
  // empties the list.
  return operate(
      c, count <= 0 || names != nullptr,
      [&](PictureState &s) {
        s.fonts.clear();
        // A null name still takes a place as empty text; skipping it would shift the positions of
        // the fonts after it.
        for (int32_t i = 0; i < count; ++i) s.fonts.emplace_back(names[i] == nullptr ? "" : names[i]);
      },
      [&](Device &d) { d.fontList(count, names); });
}

int32_t scalingMode(void *c, int32_t mode, double factor) {
  return operate(
      c, true,
      [&](PictureState &s) {
        s.scalingMode = mode;
        s.scalingFactor = factor;
      },
      [&](Device &d) { d.scalingMode(mode, factor); });
}

int32_t vdcExtent(void *c, const DrvPoint rect[2]) {
  // The state takes copies of the two points, so the caller's array is needed only for the length
  // of the call.
  return operate(
      c, rect != nullptr, [&](PictureState &s) { setPair(s.extent, rect); },
      [&](Device &d) { d.vdcExtent(rect); });
}

int32_t deviceViewport(void *c, const DrvPoint rect[2]) {
  return operate(
      c, rect != nullptr, [&](PictureState &s) { setPair(s.viewport, rect); },
      [&](Device &d) { d.deviceViewport(rect); });
}

int32_t backgroundColor(void *c, const drvrgb *color) {
  return operate(
      c, color != nullptr, [&](PictureState &s) { s.background = rgbOf(*color); },
      [&](Device &d) { d.backgroundColor(color); });
}

int32_t colorTable(void *c, int32_t first, int32_t count, const drvrgb *colors) {
  // With a count of 0 or less the call is complete even without colours: the table stays as it is
  // and the device still sees the call.
  return operate(
      c, count <= 0 || colors != nullptr,
      [&](PictureState &s) {
        // Only the entries that land inside the table are kept; the loop ends at its end.
        for (int64_t i = 0; i < count; ++i) {
          // The sum is made in 64 bits because first near the top of the 32-bit range plus i would
          // overflow an int32_t.
          const int64_t index = int64_t{first} + i;
          if (index >= PictureState::kColorCount) break;
          // Entries before the table are skipped, but their colours are still counted: with first
          // = -2 and count = 5, colors[2] to colors[4] go to indices 0 to 2.
          if (index >= 0) s.colors[static_cast<size_t>(index)] = rgbOf(colors[i]);
        }
      },
      [&](Device &d) { d.colorTable(first, count, colors); });
}

// ---- Attributes -------------------------------------------------------------------------

#define IMG_RECORD_OPERATION(name, field)                                               \
  int32_t name(void *c, const DrvColorRecord *record) {                                 \
    return operate(                                                                     \
        c, record != nullptr, [&](PictureState &s) { s.field = record->value; },        \
        [&](Device &d) { d.name(record); });                                            \
  }
// The second argument names the state field that takes the record's value; the device gets the
// whole record. Width and size operations share the macro, which compiles only while their record
// types accept a DrvColorRecord pointer.
IMG_RECORD_OPERATION(auxiliaryColor, fill.auxiliaryColor)
IMG_RECORD_OPERATION(lineWidth, line.width)
IMG_RECORD_OPERATION(lineColor, line.color)
IMG_RECORD_OPERATION(markerSize, marker.size)
IMG_RECORD_OPERATION(markerColor, marker.color)
IMG_RECORD_OPERATION(fillColor, fill.color)
IMG_RECORD_OPERATION(edgeWidth, edge.width)
IMG_RECORD_OPERATION(edgeColor, edge.color)
IMG_RECORD_OPERATION(textColor, text.color)
#undef IMG_RECORD_OPERATION

#define IMG_NUMBER_OPERATION(name, field, convert)                                      \
  int32_t name(void *c, int32_t value) {                                                \
    return operate(                                                                     \
        c, true, [&](PictureState &s) { s.field = convert(value); },                    \
        [&](Device &d) { d.name(value); });                                             \
  }
int32_t asIs(int32_t value) { return value; }
// The last argument decides how the state stores the number. With low16 the state and the device
// can differ: a line type of 65537 is kept as 1, while the device is handed 65537.
IMG_NUMBER_OPERATION(transparency, fill.transparent, asIs)
IMG_NUMBER_OPERATION(lineType, line.type, low16)
IMG_NUMBER_OPERATION(markerType, marker.type, low16)
IMG_NUMBER_OPERATION(interiorStyle, fill.interiorStyle, asIs)
IMG_NUMBER_OPERATION(hatchIndex, fill.hatch, low16)
IMG_NUMBER_OPERATION(patternIndex, fill.pattern, asIs)
IMG_NUMBER_OPERATION(edgeType, edge.type, low16)
IMG_NUMBER_OPERATION(edgeVisibility, edge.visible, asIs)
IMG_NUMBER_OPERATION(textFontIndex, text.font, asIs)
IMG_NUMBER_OPERATION(characterHeight, text.height, low16)
#undef IMG_NUMBER_OPERATION

int32_t patternTable(void *c, int32_t index, int32_t columns, int32_t rows, int32_t zero,
                     const uint8_t *rowBytes) {
  // Computed outside the lambdas because both the completeness test and the copy need it. It uses
  // only the dimensions and does not touch rowBytes, which may still be null here.
  const int32_t byteCount = Pattern::byteCount(columns, rows);
  return operate(
      c, rowBytes != nullptr && byteCount > 0,
      [&](PictureState &s) {
        // This return leaves only the state update; operate goes on to forward the call, so a
        // device may see an index that the state does not hold.
        if (index < 0 || index >= kMaxPatternIndex) return;
        const auto bytes = static_cast<size_t>(byteCount);
        // The bytes are copied, so the caller may reuse its buffer afterwards; rowBytes must
        // really hold byteCount bytes. Defining an index again replaces its earlier pattern.
        s.patterns[index] = Pattern{columns, rows, std::vector<uint8_t>(rowBytes, rowBytes + bytes)};
      },
      [&](Device &d) { d.patternTable(index, columns, rows, zero, rowBytes); });
}

int32_t lineEndStyle(void *c, int32_t which, int32_t kind, uint64_t first, uint64_t second) {
  return operate(
      c, true,
      [&](PictureState &s) {
        // The two numbers arrive as the bit patterns of doubles in integer arguments. An ordinary
        // conversion would give wrong values: 0x3FF0000000000000 has to become 1.0, not about
        // 4.6e18.
        const LineEnd end{kind, std::bit_cast<double>(first), std::bit_cast<double>(second)};
        // which is a set of bits, not a choice: 1 sets the start, 2 the finish, 3 both, and 0
        // neither. Higher bits have no effect on the state, but the device gets which unchanged.
        if (which & 1) s.startEnd = end;
        if (which & 2) s.finishEnd = end;
      },
      [&](Device &d) { d.lineEndStyle(which, kind, first, second); });
}

// ---- Primitives -------------------------------------------------------------------------

#define IMG_POINTS_OPERATION(name)                                                      \
  int32_t name(void *c, int32_t count, const DrvPoint *points) {                        \
    return forwardOnly(c, count <= 0 || points != nullptr,                              \
                       [&](Device &d) { d.name(count, points); });                      \
  }
// A null array is accepted when count is 0 or less, and the device gets the count as it came. Each
// device therefore has to handle an empty or negative count before it reads a point.
IMG_POINTS_OPERATION(polyline)
IMG_POINTS_OPERATION(polymarker)
IMG_POINTS_OPERATION(polygon)
#undef IMG_POINTS_OPERATION

int32_t rectangle(void *c, const DrvPoint corners[2]) {
  // An array parameter is only a pointer in C++, so the [2] is a promise by the caller; null is
  // all that can be checked here.
  return forwardOnly(c, corners != nullptr, [&](Device &d) { d.rectangle(corners); });
}
int32_t circle(void *c, const DrvPoint *centre, uint32_t radius) {
  return forwardOnly(c, centre != nullptr, [&](Device &d) { d.circle(centre, radius); });
}
int32_t circularArcCentre(void *c, const DrvPoint *centre, const DrvPoint vectors[2],
                          uint32_t radius) {
  // Both pointers are needed together: with either one null, an ordinary device gets no call at
  // all instead of a partly described arc. The radius is passed on unchecked, zero included.
  return forwardOnly(c, centre != nullptr && vectors != nullptr,
                     [&](Device &d) { d.circularArcCentre(centre, vectors, radius); });
}
int32_t circularArcCentreClose(void *c, const DrvPoint *centre, const DrvPoint vectors[2],
                               uint32_t radius, int32_t closeType) {
  // closeType is not checked against any range, so a device must be ready for values it does not
  // know.
  return forwardOnly(c, centre != nullptr && vectors != nullptr, [&](Device &d) {
    d.circularArcCentreClose(centre, vectors, radius, closeType);
  });
}
int32_t ellipse(void *c, const DrvPoint *centre, const DrvPoint endpoints[2]) {
  return forwardOnly(c, centre != nullptr && endpoints != nullptr,
                     [&](Device &d) { d.ellipse(centre, endpoints); });
}
int32_t ellipticalArc(void *c, const DrvPoint *centre, const DrvPoint endpoints[2],
                      const DrvPoint vectors[2]) {
  // Three separate pointers feed this call, and the test must name each one the device reads; a
  // pointer added to the signature has to be added here too.
  return forwardOnly(c, centre != nullptr && endpoints != nullptr && vectors != nullptr,
                     [&](Device &d) { d.ellipticalArc(centre, endpoints, vectors); });
}
int32_t ellipticalArcClose(void *c, const DrvPoint *centre, const DrvPoint endpoints[2],
                           const DrvPoint vectors[2], int32_t closeType) {
  return forwardOnly(c, centre != nullptr && endpoints != nullptr && vectors != nullptr,
                     [&](Device &d) { d.ellipticalArcClose(centre, endpoints, vectors, closeType); });
}
int32_t roundedRectangle(void *c, const DrvPoint corners[2], const DrvPoint *radii) {
  return forwardOnly(c, corners != nullptr && radii != nullptr,
                     [&](Device &d) { d.roundedRectangle(corners, radii); });
}

// ---- Text -------------------------------------------------------------------------------

int32_t text(void *c, const DrvPoint *position, int32_t finalFlag, const char *chars) {
  // finalFlag is passed through untouched. No text is gathered between calls at this level, so
  // joining pieces is left to the device.
  return forwardOnly(c, position != nullptr && chars != nullptr,
                     [&](Device &d) { d.text(position, finalFlag, chars); });
}
int32_t restrictedText(void *c, const DrvPoint *extent, const DrvPoint *position,
                       int32_t finalFlag, const char *chars) {
  return forwardOnly(c, extent != nullptr && position != nullptr && chars != nullptr,
                     [&](Device &d) { d.restrictedText(extent, position, finalFlag, chars); });
}
int32_t characterOrientation(void *c, const DrvPoint vectors[2]) {
  return operate(
      c, vectors != nullptr,
      [&](PictureState &s) {
        // The order in the array matters: the up vector comes first and the base vector second.
        // Both change in one call, so the state does not mix a new one with an old one.
        s.text.up = pointOf(vectors[0]);
        s.text.base = pointOf(vectors[1]);
      },
      [&](Device &d) { d.characterOrientation(vectors); });
}
int32_t textAlignment(void *c, const DrvAlignment *alignment, const uint64_t zeros[2]) {
  return operate(
      c, alignment != nullptr,
      [&](PictureState &s) {
        s.text.horizontalAlignment = alignment->horizontal;
        s.text.verticalAlignment = alignment->vertical;
      },
      [&](Device &d) { d.textAlignment(alignment, zeros); });
}
int32_t underline(void *c, int32_t on, const DrvColorRecord *color) {
  // The switch and its colour are stored as a pair, so a colour record is needed even to turn the
  // underline off; with a null record the old setting stays in force.
  return operate(
      c, color != nullptr, [&](PictureState &s) { s.text.underline = {on, color->value}; },
      [&](Device &d) { d.underline(on, color); });
}
int32_t shadow(void *c, int32_t on, const DrvColorRecord *color, const DrvPoint *offset) {
  // Without an offset the switch and colour are not updated either, which keeps the three shadow
  // values from the same call.
  return operate(
      c, color != nullptr && offset != nullptr,
      [&](PictureState &s) {
        s.text.shadow = {on, color->value};
        s.text.shadowOffset = pointOf(*offset);
      },
      [&](Device &d) { d.shadow(on, color, offset); });
}
int32_t outline(void *c, int32_t on, int32_t zero, const DrvColorRecord *color) {
  // zero goes to the device only and has no place in the state, so a device that needs it must
  // read the argument.
  return operate(
      c, color != nullptr, [&](PictureState &s) { s.text.outline = {on, color->value}; },
      [&](Device &d) { d.outline(on, zero, color); });
}

// ---- The table --------------------------------------------------------------------------

// Each slot takes the operation of its ABI type: a mismatch does not compile.
struct OperationTable {
  // The initializer sets each slot to null first, so an index that no put fills stays null in the
  // table the caller receives.
  void *slots[DRV_TABLE_SIZE] = {};

  template <typename Fn>
  void put(int index, Fn operation) {
    // The function type is lost in this cast, so a caller must convert the slot back to the same
    // type before calling. index is not checked: it must lie below DRV_TABLE_SIZE, and using one
    // twice replaces the earlier entry.
    slots[index] = reinterpret_cast<void *>(operation);
  }

  OperationTable() {
    // The compiler checks the function against the type, but not the type against the index; those
    // two must be paired by hand in each row. The order of the rows has no effect.
    put<DrvBeginPictureFn>(DRV_BEGIN_PICTURE, beginPicture);
    put<DrvBeginPictureBodyFn>(DRV_BEGIN_PICTURE_BODY, beginPictureBody);
    put<DrvEndPictureFn>(DRV_END_PICTURE, endPicture);
    put<DrvVdcTypeFn>(DRV_VDC_TYPE, vdcType);
    put<DrvIntegerPrecisionFn>(DRV_INTEGER_PRECISION, integerPrecision);
    put<DrvIndexPrecisionFn>(DRV_INDEX_PRECISION, indexPrecision);
    put<DrvColorPrecisionFn>(DRV_COLOR_PRECISION, colorPrecision);
    put<DrvColorIndexPrecisionFn>(DRV_COLOR_INDEX_PRECISION, colorIndexPrecision);
    put<DrvFontListFn>(DRV_FONT_LIST, fontList);
    put<DrvScalingModeFn>(DRV_SCALING_MODE, scalingMode);
    put<DrvVdcExtentFn>(DRV_VDC_EXTENT, vdcExtent);
    put<DrvBackgroundColorFn>(DRV_BACKGROUND_COLOR, backgroundColor);
    put<DrvAuxiliaryColorFn>(DRV_AUXILIARY_COLOR, auxiliaryColor);
    put<DrvTransparencyFn>(DRV_TRANSPARENCY, transparency);
    put<DrvPolylineFn>(DRV_POLYLINE, polyline);
    put<DrvPolymarkerFn>(DRV_POLYMARKER, polymarker);
    put<DrvTextFn>(DRV_TEXT, text);
    put<DrvRestrictedTextFn>(DRV_RESTRICTED_TEXT, restrictedText);
    put<DrvPolygonFn>(DRV_POLYGON, polygon);
    put<DrvRectangleFn>(DRV_RECTANGLE, rectangle);
    put<DrvCircleFn>(DRV_CIRCLE, circle);
    put<DrvCircularArcCentreFn>(DRV_CIRCULAR_ARC_CENTRE, circularArcCentre);
    put<DrvCircularArcCentreCloseFn>(DRV_CIRCULAR_ARC_CENTRE_CLOSE, circularArcCentreClose);
    put<DrvEllipseFn>(DRV_ELLIPSE, ellipse);
    put<DrvEllipticalArcFn>(DRV_ELLIPTICAL_ARC, ellipticalArc);
    put<DrvEllipticalArcCloseFn>(DRV_ELLIPTICAL_ARC_CLOSE, ellipticalArcClose);
    put<DrvRoundedRectangleFn>(DRV_ROUNDED_RECTANGLE, roundedRectangle);
    put<DrvLineTypeFn>(DRV_LINE_TYPE, lineType);
    put<DrvLineWidthFn>(DRV_LINE_WIDTH, lineWidth);
    put<DrvLineColorFn>(DRV_LINE_COLOR, lineColor);
    put<DrvMarkerTypeFn>(DRV_MARKER_TYPE, markerType);
    put<DrvMarkerSizeFn>(DRV_MARKER_SIZE, markerSize);
    put<DrvMarkerColorFn>(DRV_MARKER_COLOR, markerColor);
    put<DrvTextFontIndexFn>(DRV_TEXT_FONT_INDEX, textFontIndex);
    put<DrvTextPrecisionFn>(DRV_TEXT_PRECISION, textPrecision);
    put<DrvTextColorFn>(DRV_TEXT_COLOR, textColor);
    put<DrvCharacterHeightFn>(DRV_CHARACTER_HEIGHT, characterHeight);
    put<DrvCharacterOrientationFn>(DRV_CHARACTER_ORIENTATION, characterOrientation);
    put<DrvTextAlignmentFn>(DRV_TEXT_ALIGNMENT, textAlignment);
    put<DrvInteriorStyleFn>(DRV_INTERIOR_STYLE, interiorStyle);
    put<DrvFillColorFn>(DRV_FILL_COLOR, fillColor);
    put<DrvHatchIndexFn>(DRV_HATCH_INDEX, hatchIndex);
    put<DrvPatternIndexFn>(DRV_PATTERN_INDEX, patternIndex);
    put<DrvEdgeTypeFn>(DRV_EDGE_TYPE, edgeType);
    put<DrvEdgeWidthFn>(DRV_EDGE_WIDTH, edgeWidth);
    put<DrvEdgeColorFn>(DRV_EDGE_COLOR, edgeColor);
    put<DrvEdgeVisibilityFn>(DRV_EDGE_VISIBILITY, edgeVisibility);
    put<DrvPatternTableFn>(DRV_PATTERN_TABLE, patternTable);
    put<DrvColorTableFn>(DRV_COLOR_TABLE, colorTable);
    put<DrvUnderlineFn>(DRV_UNDERLINE, underline);
    put<DrvShadowFn>(DRV_SHADOW, shadow);
    put<DrvOutlineFn>(DRV_OUTLINE, outline);
    put<DrvExtraAttribute1Fn>(DRV_EXTRA_ATTRIBUTE_1, extraAttribute1);
    put<DrvExtraAttribute2Fn>(DRV_EXTRA_ATTRIBUTE_2, extraAttribute2);
    put<DrvLineEndStyleFn>(DRV_LINE_END_STYLE, lineEndStyle);
    put<DrvInquireErrorFn>(DRV_INQUIRE_ERROR, inquireError);
    put<DrvResetErrorFn>(DRV_RESET_ERROR, resetError);
    // The workstation and error operations fill slots in the same way as the drawing ones,
    // although they handle the context themselves.
    put<DrvOpenWorkstationFn>(DRV_OPEN_WORKSTATION, openWorkstation);
    put<DrvActivateWorkstationFn>(DRV_ACTIVATE_WORKSTATION, activateWorkstation);
    put<DrvDeactivateWorkstationFn>(DRV_DEACTIVATE_WORKSTATION, deactivateWorkstation);
    put<DrvCloseWorkstationFn>(DRV_CLOSE_WORKSTATION, closeWorkstation);
    put<DrvCloseDriverFn>(DRV_CLOSE_DRIVER, closeDriver);
    put<DrvDeviceViewportFn>(DRV_DEVICE_VIEWPORT, deviceViewport);
    put<DrvHostTextsFn>(DRV_HOST_TEXTS, hostTexts);
  }
};

}  // namespace

void **operationTable() {
  // Built on the first call, which C++ makes safe when several threads arrive together. One table
  // serves all contexts, since it holds only functions and each operation finds its own context
  // through its first argument.
  static OperationTable table;
  // The pointer stays valid after the return because the table is static; the caller must not free
  // it.
  return table.slots;
}

}  // namespace img::devices
