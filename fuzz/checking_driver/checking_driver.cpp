// A driver that checks what the filter hands it: counts against the arrays given (every point
// is read), texts terminated within a bound, colour indices below the colour count, pattern
// rows readable. A violation aborts, which the fuzzer reports with the call's stack.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "im_gem2/driver_abi.h"
#include "im_gem2/platform.h"

namespace {

constexpr size_t kMaxText = 1 << 16;
constexpr int32_t kMaxPoints = 1 << 16;
constexpr int32_t kDefaultColorCount = 256;

struct Context {
  void **libraryRecordSlot;       // the first field: where the loader stores its record
  void *libraryRecord = nullptr;
  int32_t colorCount = kDefaultColorCount;
  volatile int64_t sink = 0;      // reads of every argument land here
};

[[noreturn]] void violation(const char *operation, const char *what) {
  std::fprintf(stderr, "checking driver: %s: %s\n", operation, what);
  std::abort();
}

Context *context(void *c) { return static_cast<Context *>(c); }

void readPoints(void *c, const char *operation, const DrvPoint *points, int32_t count) {
  if (count < 0 || count > kMaxPoints) violation(operation, "point count out of range");
  if (count > 0 && points == nullptr) violation(operation, "null points");
  int64_t sum = 0;
  for (int32_t i = 0; i < count; ++i) sum += points[i].x + points[i].y;
  context(c)->sink = sum;
}

void readText(const char *operation, const char *text) {
  if (text == nullptr) violation(operation, "null text");
  if (strnlen(text, kMaxText) == kMaxText) violation(operation, "text not terminated");
}

void checkColor(void *c, const char *operation, const DrvColorRecord *color) {
  if (color == nullptr) violation(operation, "null colour record");
  if (color->value < 0 || color->value >= context(c)->colorCount) violation(operation, "colour index out of range");
}

void readRecord(void *c, const char *operation, const void *record, size_t size) {
  if (record == nullptr) violation(operation, "null record");
  int64_t sum = 0;
  for (size_t i = 0; i < size; ++i) sum += static_cast<const unsigned char *>(record)[i];
  context(c)->sink = sum;
}

#define OP(name) int32_t name

OP(beginPicture)(void *, const char *name) { return name != nullptr ? (readText("beginPicture", name), 0) : 0; }
OP(noArguments)(void *) { return 0; }
OP(value)(void *, int32_t) { return 0; }
OP(fontList)(void *, int32_t count, const char *const *names) {
  if (count < 0 || count > 1024 || (count > 0 && names == nullptr)) violation("fontList", "bad count");
  for (int32_t i = 0; i < count; ++i) readText("fontList", names[i]);
  return 0;
}
OP(scalingMode)(void *, int32_t, double) { return 0; }
OP(rectangle)(void *c, const DrvPoint rect[2]) {
  readPoints(c, "rectangle", rect, 2);
  return 0;
}
OP(backgroundColor)(void *c, const drvrgb *rgb) {
  readRecord(c, "backgroundColor", rgb, sizeof *rgb);
  return 0;
}
OP(colorTable)(void *c, int32_t first, int32_t count, const drvrgb *colors) {
  if (first < 0 || count < 0 || count > 65536 || (count > 0 && colors == nullptr)) violation("colorTable", "bad range");
  readRecord(c, "colorTable", colors, sizeof(drvrgb) * static_cast<size_t>(count));
  if (first + count > 0) context(c)->colorCount = first + count;
  return 0;
}
OP(hostTexts)(void *, const char *a, const char *b, const char *d) {
  for (const char *t : {a, b, d})
    if (t != nullptr) readText("hostTexts", t);
  return 0;
}
OP(color)(void *c, const DrvColorRecord *color) {
  checkColor(c, "colour", color);
  return 0;
}
OP(record)(void *c, const DrvColorRecord *r) {
  readRecord(c, "width or size", r, sizeof *r);
  return 0;
}
OP(points)(void *c, int32_t count, const DrvPoint *points) {
  readPoints(c, "polyline/polymarker/polygon", points, count);
  return 0;
}
OP(text)(void *c, const DrvPoint *position, int32_t, const char *chars) {
  readPoints(c, "text", position, 1);
  readText("text", chars);
  return 0;
}
OP(restrictedText)(void *c, const DrvPoint *extent, const DrvPoint *position, int32_t, const char *chars) {
  readPoints(c, "restrictedText", extent, 1);
  readPoints(c, "restrictedText", position, 1);
  readText("restrictedText", chars);
  return 0;
}
OP(circle)(void *c, const DrvPoint *centre, uint32_t) {
  readPoints(c, "circle", centre, 1);
  return 0;
}
OP(arc)(void *c, const DrvPoint *centre, const DrvPoint vectors[2], uint32_t) {
  readPoints(c, "arc", centre, 1);
  readPoints(c, "arc", vectors, 2);
  return 0;
}
OP(arcClose)(void *c, const DrvPoint *centre, const DrvPoint vectors[2], uint32_t radius, int32_t) {
  return arc(c, centre, vectors, radius);
}
OP(ellipse)(void *c, const DrvPoint *centre, const DrvPoint endpoints[2]) {
  readPoints(c, "ellipse", centre, 1);
  readPoints(c, "ellipse", endpoints, 2);
  return 0;
}
OP(ellipticalArc)(void *c, const DrvPoint *centre, const DrvPoint endpoints[2], const DrvPoint vectors[2]) {
  ellipse(c, centre, endpoints);
  readPoints(c, "ellipticalArc", vectors, 2);
  return 0;
}
OP(ellipticalArcClose)(void *c, const DrvPoint *centre, const DrvPoint endpoints[2], const DrvPoint vectors[2],
                       int32_t) {
  return ellipticalArc(c, centre, endpoints, vectors);
}
OP(roundedRectangle)(void *c, const DrvPoint corners[2], const DrvPoint *radii) {
  readPoints(c, "roundedRectangle", corners, 2);
  readPoints(c, "roundedRectangle", radii, 1);
  return 0;
}
OP(orientation)(void *c, const DrvPoint vectors[2]) {
  readPoints(c, "characterOrientation", vectors, 2);
  return 0;
}
OP(alignment)(void *c, const DrvAlignment *alignment, const uint64_t zeros[2]) {
  readRecord(c, "textAlignment", alignment, sizeof *alignment);
  readRecord(c, "textAlignment", zeros, 2 * sizeof(uint64_t));
  return 0;
}
OP(underline)(void *c, int32_t, const DrvColorRecord *color) {
  checkColor(c, "underline", color);
  return 0;
}
OP(shadow)(void *c, int32_t, const DrvColorRecord *color, const DrvPoint *offset) {
  checkColor(c, "shadow", color);
  readPoints(c, "shadow", offset, 1);
  return 0;
}
OP(outline)(void *c, int32_t, int32_t, const DrvColorRecord *color) {
  checkColor(c, "outline", color);
  return 0;
}
OP(patternTable)(void *c, int32_t, int32_t columns, int32_t rows, int32_t, const uint8_t *rowBytes) {
  if (columns < 0 || rows < 0 || columns > 4096 || rows > 4096) violation("patternTable", "bad size");
  readRecord(c, "patternTable", rowBytes, static_cast<size_t>(rows) * static_cast<size_t>((columns + 7) / 8));
  return 0;
}
OP(lineEndStyle)(void *, int32_t, int32_t, uint64_t, uint64_t) { return 0; }
OP(inquireError)(void *, int32_t, uint32_t *flag, drvError *error) {
  if (flag == nullptr || error == nullptr) violation("inquireError", "null argument");
  *flag = 0;
  return 0;
}
OP(openWorkstation)(void *, const char *device, const char *parameter, int32_t, uint64_t, void *) {
  readText("openWorkstation", device);
  readText("openWorkstation", parameter);
  return DRV_STATUS_OK;
}
OP(activate)(void *, const char *device) {
  readText("activateWorkstation", device);
  return 0;
}

#undef OP

void *table[DRV_TABLE_SIZE];

// Puts one checker into several slots; a checker of another type than a slot's does not
// compile.
template <int... Slots, typename Fn>
void put(Fn checker) {
  (drvSetOperation<Slots>(table, checker), ...);
}

void fillTable() {
  put<DRV_BEGIN_PICTURE>(beginPicture);
  put<DRV_BEGIN_PICTURE_BODY, DRV_END_PICTURE, DRV_RESET_ERROR, DRV_DEACTIVATE_WORKSTATION,
      DRV_CLOSE_WORKSTATION, DRV_CLOSE_DRIVER>(noArguments);
  put<DRV_VDC_TYPE, DRV_INTEGER_PRECISION, DRV_INDEX_PRECISION, DRV_COLOR_PRECISION,
      DRV_COLOR_INDEX_PRECISION, DRV_TRANSPARENCY, DRV_LINE_TYPE, DRV_MARKER_TYPE, DRV_EDGE_TYPE,
      DRV_TEXT_FONT_INDEX, DRV_TEXT_PRECISION, DRV_CHARACTER_HEIGHT, DRV_INTERIOR_STYLE,
      DRV_HATCH_INDEX, DRV_PATTERN_INDEX, DRV_EDGE_VISIBILITY, DRV_EXTRA_ATTRIBUTE_1,
      DRV_EXTRA_ATTRIBUTE_2>(value);
  put<DRV_FONT_LIST>(fontList);
  put<DRV_SCALING_MODE>(scalingMode);
  put<DRV_VDC_EXTENT, DRV_DEVICE_VIEWPORT, DRV_RECTANGLE>(rectangle);
  put<DRV_BACKGROUND_COLOR>(backgroundColor);
  put<DRV_COLOR_TABLE>(colorTable);
  put<DRV_HOST_TEXTS>(hostTexts);
  put<DRV_AUXILIARY_COLOR, DRV_LINE_COLOR, DRV_MARKER_COLOR, DRV_TEXT_COLOR, DRV_FILL_COLOR,
      DRV_EDGE_COLOR>(color);
  put<DRV_LINE_WIDTH, DRV_MARKER_SIZE, DRV_EDGE_WIDTH>(record);
  put<DRV_POLYLINE, DRV_POLYMARKER, DRV_POLYGON>(points);
  put<DRV_TEXT>(text);
  put<DRV_RESTRICTED_TEXT>(restrictedText);
  put<DRV_CIRCLE>(circle);
  put<DRV_CIRCULAR_ARC_CENTRE>(arc);
  put<DRV_CIRCULAR_ARC_CENTRE_CLOSE>(arcClose);
  put<DRV_ELLIPSE>(ellipse);
  put<DRV_ELLIPTICAL_ARC>(ellipticalArc);
  put<DRV_ELLIPTICAL_ARC_CLOSE>(ellipticalArcClose);
  put<DRV_ROUNDED_RECTANGLE>(roundedRectangle);
  put<DRV_CHARACTER_ORIENTATION>(orientation);
  put<DRV_TEXT_ALIGNMENT>(alignment);
  put<DRV_UNDERLINE>(underline);
  put<DRV_SHADOW>(shadow);
  put<DRV_OUTLINE>(outline);
  put<DRV_PATTERN_TABLE>(patternTable);
  put<DRV_LINE_END_STYLE>(lineEndStyle);
  put<DRV_INQUIRE_ERROR>(inquireError);
  put<DRV_OPEN_WORKSTATION>(openWorkstation);
  put<DRV_ACTIVATE_WORKSTATION>(activate);
  // Every operation of the driver's list is checked: one without a checker stops the run.
#define REQUIRE_CHECKER(slot, SLOT, Type, name, parameters, arguments) \
  if (table[DRV_##SLOT] == nullptr) violation(#name, "no checker for this operation");
  DRV_OPERATIONS(REQUIRE_CHECKER)
#undef REQUIRE_CHECKER
}

// One import runs at a time in a fuzz run: one context serves them all, so nothing leaks.
Context sharedContext{};

void *openCgi(int32_t) {
  sharedContext.libraryRecordSlot = &sharedContext.libraryRecord;
  sharedContext.libraryRecord = nullptr;
  sharedContext.colorCount = kDefaultColorCount;
  return &sharedContext;
}

void **getTable(void *) {
  if (table[DRV_OPEN_WORKSTATION] == nullptr) fillTable();
  return table;
}

int16_t unload(void *) { return 1; }  // stays loaded: dlopen and dlclose per input would be slow

// Each entry of the type the loader calls it with.
FilterEntry entries[] = {
    {DRV_ENTRY_OPEN_CGI, 1, reinterpret_cast<void *>(static_cast<DrvOpenCgiFn>(openCgi))},
    {DRV_ENTRY_GET_TABLE, 2, reinterpret_cast<void *>(static_cast<DrvGetTableFn>(getTable))},
    {DRV_ENTRY_UNLOAD, 3, reinterpret_cast<void *>(static_cast<DrvUnloadFn>(unload))},
};

}  // namespace

extern "C" __attribute__((visibility("default"))) void fltLoadPointers(SharedLibRecord *record) {
  if (record == nullptr) return;
  record->entryCount = 3;
  record->entries = entries;
}
