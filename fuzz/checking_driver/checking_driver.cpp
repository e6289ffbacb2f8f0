// A driver that checks what the filter hands it: counts against the arrays given (every point
// is read), texts terminated within a bound, colour indices below the colour count, pattern
// rows readable. A violation aborts, which the fuzzer reports with the call's stack. It also
// keeps a digest of the calls (each slot and what it read of the arguments), which the import
// target compares between the sources of one input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "im_gem2/driver_abi.h"
#include "im_gem2/platform.h"

namespace {

// A loader calls `fltLoadPointers`, receives the three entries and through them opens a context,
// fetches the operation table and unloads. `openCgi` resets the one shared context, and `getTable`
// fills the shared table on its first call. Each operation then receives that context as `c`,
// tests its arguments, aborts through `violation` if one breaks a rule, and otherwise folds what
// it read into `digest` with `mix`. The state that carries from one operation to the next is the
// digest and the colour count, which `colorTable` changes and `checkColor` enforces. The digest is
// read after the calls and before the next open, which starts it again.
constexpr size_t kMaxText = 1 << 16;
constexpr int32_t kMaxPoints = 1 << 16;
constexpr int32_t kDefaultColorCount = 256;

// The loader reaches the first field through the bare handle, without knowing this type, so no
// field may be placed before `libraryRecordSlot`.
struct Context {
  void **libraryRecordSlot;       // the first field: where the loader stores its record
  void *libraryRecord = nullptr;
  // Exclusive upper bound for colour indices: at 256, indices 0 to 255 pass.
  int32_t colorCount = kDefaultColorCount;
  uint64_t digest = 0;            // every call and every argument read land here
};

// Does not return, so the checkers can use a pointer or count right after testing it, with no
// error path of their own.
[[noreturn]] void violation(const char *operation, const char *what) {
  std::fprintf(stderr, "checking driver: %s: %s\n", operation, what);
  std::abort();
}

Context *context(void *c) { return static_cast<Context *>(c); }

// The standard 64-bit FNV-1a offset basis. `openCgi` stores it; until the first open the digest is
// 0.
constexpr uint64_t kDigestStart = 14695981039346656037ull;

// FNV-1a over the value's eight bytes.
void mix(void *c, uint64_t value) {
  // Bytes go in from the lowest up, whatever the machine's byte order. The result depends on the
  // order of the calls, so the same values mixed in another order generally give another digest.
  uint64_t &d = context(c)->digest;
  for (int i = 0; i < 8; ++i) d = (d ^ ((value >> (8 * i)) & 0xFF)) * 1099511628211ull;
}

void readPoints(void *c, const char *operation, const DrvPoint *points, int32_t count) {
  // The count is tested before any point is read. 65536 points pass and 65537 abort; a count of 0
  // passes even with a null pointer.
  if (count < 0 || count > kMaxPoints) violation(operation, "point count out of range");
  if (count > 0 && points == nullptr) violation(operation, "null points");
  // Packs a point into one value: x = 3, y = 5 gives 3 * 65536 + 5 = 196613. The 16-bit cast keeps
  // a negative y from spreading its sign over the bits of x.
  for (int32_t i = 0; i < count; ++i) mix(c, static_cast<uint64_t>(points[i].x) << 16 ^ static_cast<uint16_t>(points[i].y));
}

void readText(void *c, const char *operation, const char *text) {
  if (text == nullptr) violation(operation, "null text");
  // The scan stops at 65536 bytes, so a result equal to the limit means no terminator was found.
  // The longest accepted text has 65535 characters.
  const size_t length = strnlen(text, kMaxText);
  if (length == kMaxText) violation(operation, "text not terminated");
  for (size_t i = 0; i < length; ++i) mix(c, static_cast<unsigned char>(text[i]));
}

void checkColor(void *c, const char *operation, const DrvColorRecord *color) {
  if (color == nullptr) violation(operation, "null colour record");
  // The bound is the table size in force at this call, so the same index can pass before a
  // `colorTable` call and abort after it.
  if (color->value < 0 || color->value >= context(c)->colorCount) violation(operation, "colour index out of range");
  mix(c, static_cast<uint64_t>(color->value));
}

void readRecord(void *c, const char *operation, const void *record, size_t size) {
  if (record == nullptr) violation(operation, "null record");
  // Reading each byte is itself the check that `size` bytes are there: a record shorter than its
  // declared size is read past its end here, inside the call that passed it.
  for (size_t i = 0; i < size; ++i) mix(c, static_cast<const unsigned char *>(record)[i]);
}

// Each operation is instantiated once per slot it serves and notes its slot first.
#define OP(name) template <int Slot> int32_t name
// Uses the `Slot` parameter of the enclosing template, so it works only inside an `OP` body. It
// keeps slots that share a checker apart: the same colour set for lines and for edges gives
// different digests.
#define NOTE(c) mix(c, Slot)

OP(beginPicture)(void *c, const char *name) {
  NOTE(c);
  // A picture may have no name; then only the slot enters the digest.
  if (name != nullptr) readText(c, "beginPicture", name);
  return 0;
}
OP(noArguments)(void *c) {
  NOTE(c);
  return 0;
}
OP(value)(void *c, int32_t v) {
  NOTE(c);
  // Going through 32 bits avoids sign extension: -1 is mixed as 0xFFFFFFFF followed by four zero
  // bytes.
  mix(c, static_cast<uint32_t>(v));
  return 0;
}
OP(fontList)(void *c, int32_t count, const char *const *names) {
  NOTE(c);
  if (count < 0 || count > 1024 || (count > 0 && names == nullptr)) violation("fontList", "bad count");
  for (int32_t i = 0; i < count; ++i) readText(c, "fontList", names[i]);
  return 0;
}
OP(scalingMode)(void *c, int32_t mode, double factor) {
  NOTE(c);
  uint64_t bits = 0;
  // Copies the bit pattern because `mix` takes an integer, and a plain conversion would drop the
  // fraction, turning 0.5 into 0.
  std::memcpy(&bits, &factor, sizeof bits);
  mix(c, static_cast<uint32_t>(mode));
  mix(c, bits);
  return 0;
}
OP(rectangle)(void *c, const DrvPoint rect[2]) {
  NOTE(c);
  readPoints(c, "rectangle", rect, 2);
  return 0;
}
OP(backgroundColor)(void *c, const drvrgb *rgb) {
  NOTE(c);
  readRecord(c, "backgroundColor", rgb, sizeof *rgb);
  return 0;
}
OP(colorTable)(void *c, int32_t first, int32_t count, const drvrgb *colors) {
  NOTE(c);
  if (first < 0 || count < 0 || count > 65536 || (count > 0 && colors == nullptr)) violation("colorTable", "bad range");
  readRecord(c, "colorTable", colors, sizeof(drvrgb) * static_cast<size_t>(count));
  // The new table replaces the old bound, even with a smaller one: first = 2 and count = 6 allow
  // indices 0 to 7. An empty table at 0 leaves the bound alone, as a bound of 0 would reject every
  // index.
  if (first + count > 0) context(c)->colorCount = first + count;
  return 0;
}
OP(hostTexts)(void *c, const char *a, const char *b, const char *d) {
  NOTE(c);
  // Each of the three texts may be null and is then skipped.
  for (const char *t : {a, b, d})
    if (t != nullptr) readText(c, "hostTexts", t);
  return 0;
}
OP(color)(void *c, const DrvColorRecord *color) {
  NOTE(c);
  checkColor(c, "colour", color);
  return 0;
}
// Widths and sizes arrive in the same record type as colours, but their value is no index, so the
// bytes are read without the colour bound.
OP(record)(void *c, const DrvColorRecord *r) {
  NOTE(c);
  readRecord(c, "width or size", r, sizeof *r);
  return 0;
}
OP(points)(void *c, int32_t count, const DrvPoint *points) {
  NOTE(c);
  readPoints(c, "polyline/polymarker/polygon", points, count);
  return 0;
}
OP(text)(void *c, const DrvPoint *position, int32_t final, const char *chars) {
  NOTE(c);
  readPoints(c, "text", position, 1);
  mix(c, static_cast<uint32_t>(final));
  readText(c, "text", chars);
  return 0;
}
OP(restrictedText)(void *c, const DrvPoint *extent, const DrvPoint *position, int32_t final, const char *chars) {
  NOTE(c);
  readPoints(c, "restrictedText", extent, 1);
  readPoints(c, "restrictedText", position, 1);
  mix(c, static_cast<uint32_t>(final));
  readText(c, "restrictedText", chars);
  return 0;
}
OP(circle)(void *c, const DrvPoint *centre, uint32_t radius) {
  NOTE(c);
  readPoints(c, "circle", centre, 1);
  mix(c, radius);
  return 0;
}
OP(arc)(void *c, const DrvPoint *centre, const DrvPoint vectors[2], uint32_t radius) {
  NOTE(c);
  readPoints(c, "arc", centre, 1);
  readPoints(c, "arc", vectors, 2);
  mix(c, radius);
  return 0;
}
// `arc` notes the slot, so a `NOTE` here would count it twice. The close flag therefore enters the
// digest ahead of the slot.
OP(arcClose)(void *c, const DrvPoint *centre, const DrvPoint vectors[2], uint32_t radius, int32_t close) {
  mix(c, static_cast<uint32_t>(close));
  return arc<Slot>(c, centre, vectors, radius);
}
OP(ellipse)(void *c, const DrvPoint *centre, const DrvPoint endpoints[2]) {
  NOTE(c);
  readPoints(c, "ellipse", centre, 1);
  readPoints(c, "ellipse", endpoints, 2);
  return 0;
}
// `ellipse` notes the slot and reads the first three points, so a violation in those is reported
// as "ellipse".
OP(ellipticalArc)(void *c, const DrvPoint *centre, const DrvPoint endpoints[2], const DrvPoint vectors[2]) {
  ellipse<Slot>(c, centre, endpoints);
  readPoints(c, "ellipticalArc", vectors, 2);
  return 0;
}
OP(ellipticalArcClose)(void *c, const DrvPoint *centre, const DrvPoint endpoints[2], const DrvPoint vectors[2],
                       int32_t close) {
  mix(c, static_cast<uint32_t>(close));
  return ellipticalArc<Slot>(c, centre, endpoints, vectors);
}
OP(roundedRectangle)(void *c, const DrvPoint corners[2], const DrvPoint *radii) {
  NOTE(c);
  readPoints(c, "roundedRectangle", corners, 2);
  readPoints(c, "roundedRectangle", radii, 1);
  return 0;
}
OP(orientation)(void *c, const DrvPoint vectors[2]) {
  NOTE(c);
  readPoints(c, "characterOrientation", vectors, 2);
  return 0;
}
OP(alignment)(void *c, const DrvAlignment *alignment, const uint64_t zeros[2]) {
  NOTE(c);
  readRecord(c, "textAlignment", alignment, sizeof *alignment);
  readRecord(c, "textAlignment", zeros, 2 * sizeof(uint64_t));
  return 0;
}
OP(underline)(void *c, int32_t on, const DrvColorRecord *color) {
  NOTE(c);
  mix(c, static_cast<uint32_t>(on));
  checkColor(c, "underline", color);
  return 0;
}
OP(shadow)(void *c, int32_t on, const DrvColorRecord *color, const DrvPoint *offset) {
  NOTE(c);
  mix(c, static_cast<uint32_t>(on));
  checkColor(c, "shadow", color);
  readPoints(c, "shadow", offset, 1);
  return 0;
}
// The unnamed argument is neither checked nor digested.
OP(outline)(void *c, int32_t on, int32_t, const DrvColorRecord *color) {
  NOTE(c);
  mix(c, static_cast<uint32_t>(on));
  checkColor(c, "outline", color);
  return 0;
}
OP(patternTable)(void *c, int32_t index, int32_t columns, int32_t rows, int32_t, const uint8_t *rowBytes) {
  NOTE(c);
  if (columns < 0 || rows < 0 || columns > 4096 || rows > 4096) violation("patternTable", "bad size");
  mix(c, static_cast<uint32_t>(index));
  // Rows are padded to whole bytes: 12 columns take (12 + 7) / 8 = 2 bytes, so 3 rows read 6. The
  // size limits above keep a read to at most 4096 * 512 bytes.
  readRecord(c, "patternTable", rowBytes, static_cast<size_t>(rows) * static_cast<size_t>((columns + 7) / 8));
  return 0;
}
OP(lineEndStyle)(void *c, int32_t which, int32_t kind, uint64_t first, uint64_t second) {
  NOTE(c);
  // The inner casts drop the sign extension; the outer ones give the list a single element type.
  for (uint64_t v : {static_cast<uint64_t>(static_cast<uint32_t>(which)), static_cast<uint64_t>(static_cast<uint32_t>(kind)),
                     first, second})
    mix(c, v);
  return 0;
}
OP(inquireError)(void *c, int32_t, uint32_t *flag, drvError *error) {
  NOTE(c);
  // Both pointers must be given, though only `flag` is written; `error` keeps its contents.
  if (flag == nullptr || error == nullptr) violation("inquireError", "null argument");
  *flag = 0;
  return 0;
}
OP(openWorkstation)(void *c, const char *device, const char *parameter, int32_t, uint64_t, void *) {
  NOTE(c);
  readText(c, "openWorkstation", device);
  readText(c, "openWorkstation", parameter);
  return DRV_STATUS_OK;
}
OP(activate)(void *c, const char *device) {
  NOTE(c);
  readText(c, "activateWorkstation", device);
  return 0;
}

#undef NOTE
#undef OP

// Starts as all null pointers, which `getTable` and the check at the end of `fillTable` rely on to
// recognise an unset slot.
void *table[DRV_TABLE_SIZE];

// Puts the maker's checker for each slot into the table; a checker of another type than its
// slot's does not compile.
template <int... Slots, typename Maker>
void fill(Maker maker) {
  (drvSetOperation<Slots>(table, maker.template operator()<Slots>()), ...);
}
// Using `S` for both the position and the template argument keeps the slot a checker digests equal
// to the slot it sits in.
#define AT(S, operation) drvSetOperation<S>(table, operation<S>)

void fillTable() {
  AT(DRV_BEGIN_PICTURE, beginPicture);
  // A function template cannot be passed as an argument, so a lambda with a template parameter
  // picks the instance for each slot.
  fill<DRV_BEGIN_PICTURE_BODY, DRV_END_PICTURE, DRV_RESET_ERROR, DRV_DEACTIVATE_WORKSTATION, DRV_CLOSE_WORKSTATION,
       DRV_CLOSE_DRIVER>([]<int S>() { return noArguments<S>; });
  fill<DRV_VDC_TYPE, DRV_INTEGER_PRECISION, DRV_INDEX_PRECISION, DRV_COLOR_PRECISION, DRV_COLOR_INDEX_PRECISION,
       DRV_TRANSPARENCY, DRV_LINE_TYPE, DRV_MARKER_TYPE, DRV_EDGE_TYPE, DRV_TEXT_FONT_INDEX, DRV_TEXT_PRECISION,
       DRV_CHARACTER_HEIGHT, DRV_INTERIOR_STYLE, DRV_HATCH_INDEX, DRV_PATTERN_INDEX, DRV_EDGE_VISIBILITY,
       DRV_EXTRA_ATTRIBUTE_1, DRV_EXTRA_ATTRIBUTE_2>([]<int S>() { return value<S>; });
  AT(DRV_FONT_LIST, fontList);
  AT(DRV_SCALING_MODE, scalingMode);
  AT(DRV_VDC_EXTENT, rectangle);
  AT(DRV_DEVICE_VIEWPORT, rectangle);
  AT(DRV_RECTANGLE, rectangle);
  AT(DRV_BACKGROUND_COLOR, backgroundColor);
  AT(DRV_COLOR_TABLE, colorTable);
  AT(DRV_HOST_TEXTS, hostTexts);
  fill<DRV_AUXILIARY_COLOR, DRV_LINE_COLOR, DRV_MARKER_COLOR, DRV_TEXT_COLOR, DRV_FILL_COLOR, DRV_EDGE_COLOR>(
      []<int S>() { return color<S>; });
  fill<DRV_LINE_WIDTH, DRV_MARKER_SIZE, DRV_EDGE_WIDTH>([]<int S>() { return record<S>; });
  fill<DRV_POLYLINE, DRV_POLYMARKER, DRV_POLYGON>([]<int S>() { return points<S>; });
  AT(DRV_TEXT, text);
  AT(DRV_RESTRICTED_TEXT, restrictedText);
  AT(DRV_CIRCLE, circle);
  AT(DRV_CIRCULAR_ARC_CENTRE, arc);
  AT(DRV_CIRCULAR_ARC_CENTRE_CLOSE, arcClose);
  AT(DRV_ELLIPSE, ellipse);
  AT(DRV_ELLIPTICAL_ARC, ellipticalArc);
  AT(DRV_ELLIPTICAL_ARC_CLOSE, ellipticalArcClose);
  AT(DRV_ROUNDED_RECTANGLE, roundedRectangle);
  AT(DRV_CHARACTER_ORIENTATION, orientation);
  AT(DRV_TEXT_ALIGNMENT, alignment);
  AT(DRV_UNDERLINE, underline);
  AT(DRV_SHADOW, shadow);
  AT(DRV_OUTLINE, outline);
  AT(DRV_PATTERN_TABLE, patternTable);
  AT(DRV_LINE_END_STYLE, lineEndStyle);
  AT(DRV_INQUIRE_ERROR, inquireError);
  AT(DRV_OPEN_WORKSTATION, openWorkstation);
  AT(DRV_ACTIVATE_WORKSTATION, activate);
  // Every operation of the driver's list is checked: one without a checker stops the run.
#define REQUIRE_CHECKER(slot, SLOT, Type, name, parameters, arguments) \
  if (table[DRV_##SLOT] == nullptr) violation(#name, "no checker for this operation");
  // Has to come after all the assignments above. A new row in `DRV_OPERATIONS` needs its checker
  // added there, or the first `getTable` aborts with the operation's name.
  DRV_OPERATIONS(REQUIRE_CHECKER)
#undef REQUIRE_CHECKER
}
#undef AT

// One import runs at a time in a fuzz run: one context serves them all, so nothing leaks.
Context sharedContext{};

// Clears what the previous import left, so a colour table from one input cannot affect the next.
// The handle is the same on each call, so opening again also resets a context still in use.
void *openCgi(int32_t) {
  sharedContext.libraryRecordSlot = &sharedContext.libraryRecord;
  sharedContext.libraryRecord = nullptr;
  sharedContext.colorCount = kDefaultColorCount;
  sharedContext.digest = kDigestStart;
  return &sharedContext;
}

// The open-workstation slot serves as the mark that the table is filled; later calls return the
// same table without filling it again.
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

// The count must match the length of `entries`. The record receives a pointer to that static
// array, which the caller must not free.
extern "C" __attribute__((visibility("default"))) void fltLoadPointers(SharedLibRecord *record) {
  if (record == nullptr) return;
  record->entryCount = 3;
  record->entries = entries;
}

// The digest of the calls since the driver was last opened.
extern "C" __attribute__((visibility("default"))) uint64_t checking_driver_digest() { return sharedContext.digest; }
