// A graphics driver library for the interpreter's tests: it writes one line per operation it
// receives, in the trace device's format, and answers with statuses and pending errors that a
// test sets through the rd_ functions.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "im_gem2/driver_abi.h"
#include "im_gem2/platform.h"

namespace {

// Acts as a graphics driver that draws nothing: each operation in its function table appends a
// text line to a recorder and returns a status. A caller gets the entry points from
// fltLoadPointers, the context from openCgi and the table from getTable, and then calls through
// the table. One static Recorder holds all state, so the rd_ functions and the table's functions
// work on the same data. rd_reset has to run before the first import because it fills the table;
// after it a test can set statuses and errors, and rd_trace gives the lines back.
struct Context {
  // Points at the member below, so a copied Context would still refer to the field of the
  // original. The one in use sits inside the static Recorder and keeps its address.
  void **libraryRecordSlot = &libraryRecord;
  void *libraryRecord = nullptr;
};

struct Recorder {
  std::vector<std::string> lines;
  // Owns the text that rd_trace returns; the pointer given out holds until the next rd_trace
  // rebuilds it.
  std::string joined;
  int32_t openStatus = 0;
  int32_t closeStatus = 0;
  // Keyed by the operation's name as written in the trace. An entry stays after it has fired, so
  // each later operation of that name raises its error again until rd_reset.
  std::map<std::string, drvError> errorAfter;
  // While this is set, inquireError reports the error stored below; otherwise that value has no
  // meaning.
  bool pending = false;
  drvError error{};
  Context context;
  // Null until fillTable runs. getTable gives out this very array, so a slot cleared by rd_remove
  // is also gone for a caller that already holds the table.
  void *table[DRV_TABLE_SIZE] = {};
};

// Created on first use and kept as a static, so pointers to its context and table can be handed
// out with nobody having to free them.
Recorder &recorder() {
  static Recorder r;
  return r;
}

std::string num(int64_t v) { return std::to_string(v); }
// Keeps the low 16 bits and reads them as signed, so 65535 prints as -1 and the upper half of the
// argument never reaches the trace.
std::string s16(int32_t v) { return std::to_string(static_cast<int16_t>(v)); }
std::string pt(const DrvPoint *p) {
  std::string s = "(";
  s += std::to_string(p->x);
  s += ',';
  s += std::to_string(p->y);
  s += ')';
  return s;
}
// With n at 0 the result is empty and join adds no space for it, which gives the line "polyline
// 0".
std::string pts(const DrvPoint *p, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    if (i != 0) s += ' ';
    s += pt(p + i);
  }
  return s;
}
std::string rec(const DrvColorRecord *r) { return std::to_string(r->value); }
// The mask keeps a component between 0 and 255 even if its type is signed, where a stored 255
// would otherwise print as -1.
std::string rgb(const drvrgb *c) {
  return "rgb(" + std::to_string(c->red & 0xFF) + "," + std::to_string(c->green & 0xFF) + "," +
         std::to_string(c->blue & 0xFF) + ")";
}
// Writes the shortest digits that read back as the same double, whatever the locale: 1.0 gives
// "1". to_chars adds no terminator, so the string is built up to the returned end pointer.
std::string real(double v) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
  return std::string(buffer, result.ptr);
}
// Takes a double that arrives as a 64-bit integer; copying the bytes keeps its bit pattern, where
// a cast would convert the number.
std::string realBits(uint64_t bits) {
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return real(v);
}
// A null pointer gives null without quotes, so it differs from an empty string, which gives two
// quotes. Bytes outside 32 to 126 are written as hex, a newline as \x0a, so a text cannot break
// the one-line-per-operation format.
std::string text(const char *t) {
  if (t == nullptr) return "null";
  std::string s = "\"";
  // Read as unsigned so that bytes from 128 up compare above 126 instead of turning negative.
  for (const unsigned char *c = reinterpret_cast<const unsigned char *>(t); *c; ++c) {
    if (*c == '"' || *c == '\\') {
      s += '\\';
      s += static_cast<char>(*c);
    } else if (*c < 32 || *c > 126) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", *c);
      s += hex;
    } else {
      s += static_cast<char>(*c);
    }
  }
  return s + "\"";
}

// Every operation passes through here, and its name serves both as the start of the line and as
// the key for planted errors. The line is stored first, so the operation that raises an error is
// itself in the trace.
void line(const char *name, const std::string &arguments = "") {
  Recorder &r = recorder();
  r.lines.push_back(arguments.empty() ? name : std::string(name) + " " + arguments);
  if (auto it = r.errorAfter.find(name); it != r.errorAfter.end()) {
    r.pending = true;
    r.error = it->second;
  }
}

// Puts one space between parts and skips empty ones, so no double or trailing space can upset a
// comparison of whole lines.
template <typename... T>
std::string join(const T &...parts) {
  std::string s;
  auto add = [&s](const std::string &part) {
    if (!s.empty() && !part.empty()) s += ' ';
    s += part;
  };
  (add(std::string(parts)), ...);
  return s;
}

using V = void *;
// The plus turns a lambda without captures into a plain function pointer, so the lambdas cannot
// capture and must reach their state through recorder(). The macro is variadic because the commas
// in a lambda's body would otherwise split it into several arguments. It also expects a variable
// named r in scope.
#define OP(slot, ...) r.table[slot] = reinterpret_cast<void *>(+__VA_ARGS__)

// The table holds untyped pointers, so the compiler cannot check a lambda's parameters against the
// way its slot is called; they have to match the driver interface by hand. In "line(...), 0" the
// comma operator records the line and then returns the status 0.
void fillTable(Recorder &r) {
  OP(DRV_BEGIN_PICTURE, [](V, const char *n) { return line("beginPicture", text(n)), 0; });
  OP(DRV_BEGIN_PICTURE_BODY, [](V) { return line("beginPictureBody"), 0; });
  OP(DRV_END_PICTURE, [](V) { return line("endPicture"), 0; });
  OP(DRV_VDC_TYPE, [](V, int32_t v) { return line("vdcType", num(v)), 0; });
  OP(DRV_INTEGER_PRECISION, [](V, int32_t v) { return line("integerPrecision", num(v)), 0; });
  OP(DRV_INDEX_PRECISION, [](V, int32_t v) { return line("indexPrecision", num(v)), 0; });
  OP(DRV_COLOR_PRECISION, [](V, int32_t v) { return line("colorPrecision", num(v)), 0; });
  OP(DRV_COLOR_INDEX_PRECISION, [](V, int32_t v) { return line("colorIndexPrecision", num(v)), 0; });
  OP(DRV_TEXT_PRECISION, [](V, int32_t v) { return line("textPrecision", num(v)), 0; });
  OP(DRV_EXTRA_ATTRIBUTE_1, [](V, int32_t v) { return line("extraAttribute1", num(v)), 0; });
  OP(DRV_EXTRA_ATTRIBUTE_2, [](V, int32_t v) { return line("extraAttribute2", num(v)), 0; });
  OP(DRV_FONT_LIST, [](V, int32_t n, const char *const *names) {
    std::string s = num(n);
    for (int i = 0; i < n; ++i) {
      s += ' ';
      s += text(names[i]);
    }
    return line("fontList", s), 0;
  });
  OP(DRV_SCALING_MODE, [](V, int32_t m, double f) { return line("scalingMode", join(num(m), real(f))), 0; });
  OP(DRV_VDC_EXTENT, [](V, const DrvPoint *p) { return line("vdcExtent", pts(p, 2)), 0; });
  OP(DRV_DEVICE_VIEWPORT, [](V, const DrvPoint *p) { return line("deviceViewport", pts(p, 2)), 0; });
  OP(DRV_BACKGROUND_COLOR, [](V, const drvrgb *c) { return line("backgroundColor", rgb(c)), 0; });
  OP(DRV_COLOR_TABLE, [](V, int32_t first, int32_t n, const drvrgb *c) {
    std::string s = join(num(first), num(n));
    for (int i = 0; i < n; ++i) {
      s += ' ';
      s += rgb(c + i);
    }
    return line("colorTable", s), 0;
  });
  OP(DRV_HOST_TEXTS, [](V, const char *a, const char *b, const char *c) {
    return line("hostTexts", join(text(a), text(b), text(c))), 0;
  });
  OP(DRV_AUXILIARY_COLOR, [](V, const DrvColorRecord *c) { return line("auxiliaryColor", rec(c)), 0; });
  OP(DRV_TRANSPARENCY, [](V, int32_t v) { return line("transparency", num(v)), 0; });
  OP(DRV_LINE_TYPE, [](V, int32_t v) { return line("lineType", s16(v)), 0; });
  OP(DRV_LINE_WIDTH, [](V, const DrvColorRecord *c) { return line("lineWidth", rec(c)), 0; });
  OP(DRV_LINE_COLOR, [](V, const DrvColorRecord *c) { return line("lineColor", rec(c)), 0; });
  OP(DRV_MARKER_TYPE, [](V, int32_t v) { return line("markerType", s16(v)), 0; });
  OP(DRV_MARKER_SIZE, [](V, const DrvColorRecord *c) { return line("markerSize", rec(c)), 0; });
  OP(DRV_MARKER_COLOR, [](V, const DrvColorRecord *c) { return line("markerColor", rec(c)), 0; });
  OP(DRV_INTERIOR_STYLE, [](V, int32_t v) { return line("interiorStyle", num(v)), 0; });
  OP(DRV_FILL_COLOR, [](V, const DrvColorRecord *c) { return line("fillColor", rec(c)), 0; });
  OP(DRV_HATCH_INDEX, [](V, int32_t v) { return line("hatchIndex", s16(v)), 0; });
  OP(DRV_PATTERN_INDEX, [](V, int32_t v) { return line("patternIndex", num(v)), 0; });
  OP(DRV_EDGE_TYPE, [](V, int32_t v) { return line("edgeType", s16(v)), 0; });
  OP(DRV_EDGE_WIDTH, [](V, const DrvColorRecord *c) { return line("edgeWidth", rec(c)), 0; });
  OP(DRV_EDGE_COLOR, [](V, const DrvColorRecord *c) { return line("edgeColor", rec(c)), 0; });
  OP(DRV_EDGE_VISIBILITY, [](V, int32_t v) { return line("edgeVisibility", num(v)), 0; });
  OP(DRV_PATTERN_TABLE, [](V, int32_t index, int32_t cols, int32_t rows, int32_t zero, const uint8_t *bytes) {
    std::string s = join(num(index), num(cols), num(rows), num(zero));
    // Each row is padded to whole bytes: 12 columns take 2 bytes, so 16 such rows give 32.
    const int n = rows * ((cols + 7) / 8);
    for (int i = 0; i < n; ++i) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02X", bytes[i]);
      s += std::string(" ") + hex;
    }
    return line("patternTable", s), 0;
  });
  OP(DRV_LINE_END_STYLE, [](V, int32_t which, int32_t kind, uint64_t a, uint64_t b) {
    return line("lineEndStyle", join(num(which), num(kind), realBits(a), realBits(b))), 0;
  });
  OP(DRV_POLYLINE, [](V, int32_t n, const DrvPoint *p) { return line("polyline", join(num(n), pts(p, n))), 0; });
  OP(DRV_POLYMARKER, [](V, int32_t n, const DrvPoint *p) { return line("polymarker", join(num(n), pts(p, n))), 0; });
  OP(DRV_POLYGON, [](V, int32_t n, const DrvPoint *p) { return line("polygon", join(num(n), pts(p, n))), 0; });
  OP(DRV_RECTANGLE, [](V, const DrvPoint *p) { return line("rectangle", pts(p, 2)), 0; });
  OP(DRV_CIRCLE, [](V, const DrvPoint *c, uint32_t r) { return line("circle", join(pt(c), num(r))), 0; });
  OP(DRV_CIRCULAR_ARC_CENTRE, [](V, const DrvPoint *c, const DrvPoint *v, uint32_t r) {
    return line("circularArcCentre", join(pt(c), pts(v, 2), num(r))), 0;
  });
  OP(DRV_CIRCULAR_ARC_CENTRE_CLOSE, [](V, const DrvPoint *c, const DrvPoint *v, uint32_t r, int32_t close) {
    return line("circularArcCentreClose", join(pt(c), pts(v, 2), num(r), num(close))), 0;
  });
  OP(DRV_ELLIPSE, [](V, const DrvPoint *c, const DrvPoint *e) { return line("ellipse", join(pt(c), pts(e, 2))), 0; });
  OP(DRV_ELLIPTICAL_ARC, [](V, const DrvPoint *c, const DrvPoint *e, const DrvPoint *v) {
    return line("ellipticalArc", join(pt(c), pts(e, 2), pts(v, 2))), 0;
  });
  OP(DRV_ELLIPTICAL_ARC_CLOSE, [](V, const DrvPoint *c, const DrvPoint *e, const DrvPoint *v, int32_t close) {
    return line("ellipticalArcClose", join(pt(c), pts(e, 2), pts(v, 2), num(close))), 0;
  });
  OP(DRV_ROUNDED_RECTANGLE, [](V, const DrvPoint *c, const DrvPoint *r) {
    return line("roundedRectangle", join(pts(c, 2), pt(r))), 0;
  });
  OP(DRV_TEXT, [](V, const DrvPoint *p, int32_t f, const char *t) { return line("text", join(pt(p), num(f), text(t))), 0; });
  OP(DRV_RESTRICTED_TEXT, [](V, const DrvPoint *e, const DrvPoint *p, int32_t f, const char *t) {
    return line("restrictedText", join(pt(e), pt(p), num(f), text(t))), 0;
  });
  OP(DRV_TEXT_FONT_INDEX, [](V, int32_t v) { return line("textFontIndex", num(v)), 0; });
  OP(DRV_TEXT_COLOR, [](V, const DrvColorRecord *c) { return line("textColor", rec(c)), 0; });
  OP(DRV_CHARACTER_HEIGHT, [](V, int32_t v) { return line("characterHeight", s16(v)), 0; });
  OP(DRV_CHARACTER_ORIENTATION, [](V, const DrvPoint *v) { return line("characterOrientation", pts(v, 2)), 0; });
  OP(DRV_TEXT_ALIGNMENT, [](V, const DrvAlignment *a, const uint64_t *z) {
    return line("textAlignment", join(num(a->horizontal), num(a->vertical), num(int64_t(z[0])), num(int64_t(z[1])))), 0;
  });
  OP(DRV_UNDERLINE, [](V, int32_t on, const DrvColorRecord *c) { return line("underline", join(num(on), rec(c))), 0; });
  OP(DRV_SHADOW, [](V, int32_t on, const DrvColorRecord *c, const DrvPoint *o) {
    return line("shadow", join(num(on), rec(c), pt(o))), 0;
  });
  OP(DRV_OUTLINE, [](V, int32_t on, int32_t zero, const DrvColorRecord *c) {
    return line("outline", join(num(on), num(zero), rec(c))), 0;
  });
  OP(DRV_INQUIRE_ERROR, [](V, int32_t one, uint32_t *flag, drvError *e) {
    line("inquireError", num(one));
    Recorder &rr = recorder();
    // Without a pending error neither output is written, so the caller has to clear the flag
    // beforehand. Asking does not clear the error; it is reported again until resetError.
    if (rr.pending) {
      *flag = 1;
      *e = rr.error;
    }
    return 0;
  });
  OP(DRV_RESET_ERROR, [](V) {
    line("resetError");
    // Clears the pending error but not the entry in errorAfter that raised it.
    recorder().pending = false;
    return 0;
  });
  OP(DRV_OPEN_WORKSTATION, [](V, const char *d, const char *p, int32_t zero, uint64_t host, void *block) {
    // The last argument is recorded only as null or not null, since an address would differ from
    // run to run and spoil comparisons.
    line("openWorkstation", join(text(d), text(p), num(zero), std::to_string(host), num(block != nullptr)));
    return recorder().openStatus;
  });
  OP(DRV_ACTIVATE_WORKSTATION, [](V, const char *d) { return line("activateWorkstation", text(d)), 0; });
  OP(DRV_DEACTIVATE_WORKSTATION, [](V) { return line("deactivateWorkstation"), 0; });
  // The status set by the test is returned, but the line is recorded in any case, so a failing
  // close still shows in the trace.
  OP(DRV_CLOSE_WORKSTATION, [](V) { return line("closeWorkstation"), recorder().closeStatus; });
  OP(DRV_CLOSE_DRIVER, [](V) { return line("closeDriver"), 0; });
}

// Ignores its argument and gives the same context each time; two opens share one recorder.
void *openCgi(int32_t) { return &recorder().context; }
void **getTable(void *) { return recorder().table; }
int16_t unload(void *) { return 1; }  // stays loaded: the test reads what it recorded

// The number of entries is repeated as a literal in fltLoadPointers and has to change with this
// list.
FilterEntry kEntries[] = {
    {"C_OpenCGI", 1, reinterpret_cast<void *>(openCgi)},
    {"C_GetGDSFAddr", 2, reinterpret_cast<void *>(getTable)},
    {"UnLoadGDSF", 3, reinterpret_cast<void *>(unload)},
};

}  // namespace

extern "C" {

IMG_API void fltLoadPointers(SharedLibRecord *record) {
  // A null record is left alone; otherwise the caller receives a pointer to the static list, not a
  // copy.
  if (record == nullptr) return;
  record->entryCount = 3;
  record->entries = kEntries;
}

// Forgets what was recorded and every answer set.
IMG_API void rd_reset(void) {
  Recorder &r = recorder();
  r.lines.clear();
  r.openStatus = r.closeStatus = 0;
  r.errorAfter.clear();
  // The stored error itself can stay, as it is read only while pending is set.
  r.pending = false;
  // The close-driver slot serves as the sign that the table has been filled, so the first reset
  // fills it and later ones normally skip the work.
  if (r.table[DRV_CLOSE_DRIVER] == nullptr) fillTable(r);
}

// The lines recorded so far, each ended by a newline.
IMG_API const char *rd_trace(void) {
  Recorder &r = recorder();
  // Built afresh on each call from all lines since the last reset; reading does not remove them.
  r.joined.clear();
  for (const auto &l : r.lines) r.joined += l + "\n";
  return r.joined.c_str();
}

IMG_API void rd_set_statuses(int32_t open, int32_t close) {
  // These are what openWorkstation and closeWorkstation return from now on; rd_reset puts both
  // back to 0.
  recorder().openStatus = open;
  recorder().closeStatus = close;
}

// After the named operation the driver has a pending error.
IMG_API void rd_raise_after(const char *operation, int16_t number, int16_t detail) {
  // The name must be spelled as in the trace, such as "polyline"; any other spelling never
  // matches. A second call for the same name replaces the first error.
  recorder().errorAfter[operation] = drvError{number, detail, {}};
}

// Takes the named operation out of the table (the driver does not offer it).
IMG_API void rd_remove(int32_t slot) {
  // A slot number outside the table is ignored.
  if (slot >= 0 && slot < DRV_TABLE_SIZE) recorder().table[slot] = nullptr;
}

}  // extern "C"
