// The records the interpreter knows, by opcode, escape sub-function, escape 99 sub-code and
// generalized drawing primitive number: each row names its record, says how many raw parameter
// bytes the loop reads for it, and holds its handler.
//
// Who reads a record's parameters: a row's raw bytes are read into the record buffer (zeroed
// first, so a cut record hands on zeros) before its handler runs, and the handler takes them
// from there; a row with no raw bytes leaves the reading to its handler, which reads what it
// needs from the stream. Whatever the record holds beyond what was read, the loop passes over
// after the handler.
#include <array>
#include <cstdio>
#include <cstring>
#include <utility>

#include "gem/driver_ops.h"
#include "gem/primitives.h"
#include "gem/run.h"
#include "gem/stream_moves.h"
#include "gem/text.h"
#include "im_gem2/driver.h"
#include "im_gem2/gem.h"
#include "im_gem2/tavio.h"

namespace img::gem {
namespace {

using Handler = Outcome (*)(Run &);

struct Row {
  int32_t number;    // the opcode, sub-function, sub-code or primitive number
  const char *name;
  int32_t rawBytes;  // read into the record buffer before the handler
  Handler handler;
};

constexpr Outcome kGoOn{false, 0};
constexpr Outcome endWith(int result) { return {true, result}; }
Outcome endsOnFailure(int result) { return result != 0 ? endWith(result) : kGoOn; }

// The most raw bytes a row reads.
constexpr int32_t kMostRawBytes = 8;

void readRaw(Run &r, int32_t count) {
  std::memset(r.recordBuffer, 0, kMostRawBytes);
  gem_read(r.state->stream, r.recordBuffer, count);  // a short read hands on zeros
}

// Each row compiled into one function: its raw read of a known size, then its handler.
template <const auto &Rows, size_t I>
Outcome runRow(Run &r) {
  constexpr const Row &row = Rows[I];
  static_assert(row.rawBytes >= 0 && row.rawBytes <= kMostRawBytes);
  if constexpr (row.rawBytes > 0) readRaw(r, row.rawBytes);
  return row.handler(r);
}

template <const auto &Rows, size_t... I>
constexpr std::array<Handler, sizeof...(I)> compile(std::index_sequence<I...>) {
  return {runRow<Rows, I>...};
}

// The compiled rows of a table, in the table's order.
template <const auto &Rows>
constexpr auto kCompiled = compile<Rows>(std::make_index_sequence<std::size(Rows)>());

// The position of the row with this number, or -1.
template <size_t N>
constexpr int32_t indexOf(const std::array<Row, N> &rows, int32_t number) {
  for (size_t i = 0; i < N; ++i)
    if (rows[i].number == number) return static_cast<int32_t>(i);
  return -1;
}

const uint8_t *params(const Run &r) { return r.recordBuffer; }
uint8_t firstByte(const Run &r) { return r.recordBuffer[0]; }

// Passes over n bytes of the record, the data's end as the run measured it.
bool skipData(const Run &r, int32_t n) { return skipStream(r.state->stream, n, r.dataEnd); }

// Skips n bytes; a skip outside the data, or one that would move back, fails with 1.
Outcome skip(Run &r, int32_t n) {
  if (n < 0) return endWith(IMG_RESULT_SKIP_FAILED);
  return skipData(r, n) ? kGoOn : endWith(IMG_RESULT_SKIP_FAILED);
}

Outcome nothing(Run &) { return kGoOn; }

// ---- Escape 99 (GEM Draw's object groups), by the first byte of its first integer ---------

constexpr std::array<Row, 5> kGroupCodes = {{
    {10, "sub-code 10", 2, nothing},
    {49, "without outline",  // edges off; inside a group, its object has no outline
     0,
     [](Run &r) {
       r.state->edgeVisible = 0;
       send<DRV_EDGE_VISIBILITY>(r.state, 0);
       if (r.group.open) r.group.withoutOutline = true;
       return kGoOn;
     }},
    {50, "draw", 0, [](Run &r) { return (r.state->drawMode = GEM_DRAW, kGoOn); }},
    {80, "group start",  // the fill attributes again, then capture the next area element
     0,
     [](Run &r) {
       GemState *s = r.state;
       set_fill_color(s, s->fillColorRaw);
       set_fill_style(s, s->fillStyle);
       set_fill_index(s, s->fillIndex);
       s->roundRectOutline = 1;
       s->drawMode = GEM_DRAW_CAPTURE;
       r.group = ObjectGroup{true, false};
       return kGoOn;
     }},
    {81, "group end",  // draw the captured element: with its outline unless the mark says none
     0,
     [](Run &r) {
       GemState *s = r.state;
       s->drawMode = GEM_DRAW;
       drawCapturedElement(s, !r.group.withoutOutline);
       s->roundRectOutline = 0;
       r.group = ObjectGroup{};
       return kGoOn;
     }},
}};

Outcome objectGroup(Run &r) {
  const int32_t i = indexOf(kGroupCodes, firstByte(r));
  return i >= 0 ? kCompiled<kGroupCodes>[i](r) : kGoOn;  // any other code: nothing more
}

// ---- Escapes (opcode 5), by sub-function -----------------------------------------------------

constexpr std::array<Row, 4> kEscapes = {{
    {21, "escape 21", 0, [](Run &r) { return skip(r, 8); }},
    {23, "escape 23", 0, [](Run &r) { return skip(r, 2 * (int32_t{r.head.integerCount} - 5) + 18); }},
    {25, "escape 25", 0, [](Run &r) { return skip(r, 2 * int32_t{r.head.integerCount}); }},
    {99, "object group", 2, objectGroup},
}};

Outcome escape(Run &r) {
  const int32_t i = indexOf(kEscapes, r.head.subFunction);
  return i >= 0 ? kCompiled<kEscapes>[i](r) : kGoOn;  // any other escape: nothing more is read
}

// ---- Generalized drawing primitives (opcode 11), by number ----------------------------------

template <int (*Element)(GemState *, int32_t)>
Outcome element(Run &r) {
  return (Element(r.state, GEM_SOURCE_METAFILE), kGoOn);
}
template <int (*Element)(GemState *, int32_t, int32_t), int32_t Kind>
Outcome elementOfKind(Run &r) {
  return (Element(r.state, GEM_SOURCE_METAFILE, Kind), kGoOn);
}

constexpr std::array<Row, 10> kPrimitives = {{
    {1, "bar", 0, element<Gem_Rectangle>},
    {2, "arc", 0, elementOfKind<Gem_Arc, kArc>},
    {3, "pie", 0, elementOfKind<Gem_Arc, kPie>},
    {4, "circle", 0, element<Gem_Circle>},
    {5, "ellipse", 0, element<Gem_Ellipse>},
    {6, "elliptical arc", 0, elementOfKind<Gem_EllArc, kEllipticalArc>},
    {7, "elliptical pie", 0, elementOfKind<Gem_EllArc, kEllipticalPie>},
    {8, "rounded rectangle", 0, elementOfKind<Gem_RoundedRect, kRoundedWithEdges>},
    {9, "filled rounded rectangle", 0, elementOfKind<Gem_RoundedRect, kRoundedFilled>},
    {10, "justified text", 0,
     [](Run &r) { return endsOnFailure(justifiedText(r.state, int32_t{r.head.integerCount} - 2, &r.fonts)); }},
}};

constexpr bool numberedFromOne(const std::array<Row, 10> &rows) {
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].number != static_cast<int32_t>(i + 1)) return false;
  return true;
}
static_assert(numberedFromOne(kPrimitives));

// The primitive's position in the table by its number, taken as unsigned 16 bits; -1 for 0 and
// above 10.
int32_t primitiveIndex(int16_t subFunction) {
  const auto number = static_cast<uint16_t>(subFunction);
  return number >= 1 && number <= kPrimitives.size() ? number - 1 : -1;
}

Outcome primitive(Run &r) {
  if (const int32_t i = primitiveIndex(r.head.subFunction); i >= 0) return kCompiled<kPrimitives>[i](r);
  IMG_TAVGEN_ERROR(r.state->instance, IMG_RESULT_BAD_HEADER);
  return endWith(IMG_RESULT_BAD_HEADER);
}

// ---- Opcodes ---------------------------------------------------------------------------------

Outcome unknown(Run &r) {
  IMG_TAVGEN_ERROR(r.state->instance, IMG_RESULT_UNHANDLED_OPCODE);
  return endWith(IMG_RESULT_UNHANDLED_OPCODE);
}

constexpr Row kKnown[] = {
    {3, "clear workstation", 0, nothing},
    {4, "update workstation", 0, nothing},
    {5, "escape", 0, escape},
    {6, "polyline", 0, [](Run &r) { return endsOnFailure(Gem_Line(r.state, r.head.vertexCount)); }},
    {7, "polymarker", 0, [](Run &r) { return endsOnFailure(Gem_Marker(r.state, r.head.vertexCount)); }},
    {8, "text", 0, [](Run &r) { return endsOnFailure(textOutput(r.state, r.head.integerCount, &r.fonts)); }},
    {9, "filled area", 0, [](Run &r) { return endsOnFailure(Gem_Polygon(r.state, r.head.vertexCount)); }},
    {11, "generalized drawing primitive", 0, primitive},
    {12, "character height", 0, [](Run &r) { return (set_char_ht(r.state), kGoOn); }},
    {13, "baseline rotation", 0, [](Run &r) { return (set_text_rotation(r.state), kGoOn); }},
    {14, "colour representation", 8, nothing},
    {15, "line type", 2, [](Run &r) { return (set_line_style(r.state, firstByte(r)), kGoOn); }},
    {16, "line width", 4, [](Run &r) { return (set_line_width(r.state, params(r)), kGoOn); }},
    {17, "line colour", 2, [](Run &r) { return (set_line_color(r.state, firstByte(r)), kGoOn); }},
    {18, "marker type", 2, [](Run &r) { return (set_mark_style(r.state, firstByte(r)), kGoOn); }},
    {19, "marker height", 0, [](Run &r) { return (set_mark_ht(r.state), kGoOn); }},
    {20, "marker colour", 2, [](Run &r) { return (set_mark_color(r.state, firstByte(r)), kGoOn); }},
    {21, "text face", 2,
     [](Run &r) {
       r.state->fontIndex = static_cast<uint16_t>(get_font_num(r.state, firstByte(r)));
       return kGoOn;
     }},
    {22, "text colour", 2, [](Run &r) { return (set_char_color(r.state, firstByte(r)), kGoOn); }},
    {23, "fill interior style", 2, [](Run &r) { return (set_fill_style(r.state, firstByte(r)), kGoOn); }},
    {24, "fill style index", 2, [](Run &r) { return (set_fill_index(r.state, firstByte(r)), kGoOn); }},
    {25, "fill colour", 2, [](Run &r) { return (set_fill_color(r.state, firstByte(r)), kGoOn); }},
    {32, "writing mode", 2, nothing},
    {39, "text alignment", 4, [](Run &r) { return (set_text_align(r.state, params(r)), kGoOn); }},
    {104, "perimeter visibility", 2,
     [](Run &r) {
       set_edge_vision(r.state, firstByte(r));
       // The further integers are passed over, not stored.
       if (r.head.integerCount >= 2) skipData(r, 2 * (int32_t{r.head.integerCount} - 1));
       return kGoOn;
     }},
    {106, "text effects", 2,
     [](Run &r) {
       r.state->textEffects = firstByte(r);
       set_text_effects(r.state, params(r));
       return kGoOn;
     }},
    {107, "character height in points", 0, [](Run &r) { return (set_point_char_ht(r.state), kGoOn); }},
    {108, "line end styles", 0, [](Run &r) { return (set_line_ends(r.state), kGoOn); }},
    {112, "user-defined fill pattern",  // passed over whole: the stream moves by the record's data length
     0,
     [](Run &r) {
       if (skipData(r, recordDataLength(r.head))) return kGoOn;
       IMG_TAVGEN_ERROR(r.state->instance, IMG_RESULT_READ_FAILED);
       return endWith(IMG_RESULT_READ_FAILED);
     }},
    {113, "user-defined line style", 0, [](Run &r) { return skip(r, 2); }},
    {114, "filled rectangle", 0, element<Gem_Rectangle>},
    {129, "clipping rectangle", 0, [](Run &r) { return skip(r, 6); }},
    {133, "record 133", 0, [](Run &r) { return skip(r, 2); }},
};

constexpr std::array<Row, std::size(kKnown)> kKnownRows = std::to_array(kKnown);

constexpr std::array<Handler, 256> makeOpcodeTable() {
  std::array<Handler, 256> table{};
  for (Handler &h : table) h = unknown;
  for (size_t i = 0; i < kKnownRows.size(); ++i) table[kKnownRows[i].number] = kCompiled<kKnownRows>[i];
  return table;
}

constexpr std::array<Handler, 256> kOpcodes = makeOpcodeTable();

}  // namespace

Outcome dispatchRecord(Run &run) { return kOpcodes[run.opcode](run); }

void dumpRecord(const Run &run, int32_t recordStart) {
  const int32_t known = indexOf(kKnownRows, run.opcode);
  const char *sub = nullptr;
  if (run.opcode == 5) {
    if (const int32_t i = indexOf(kEscapes, run.head.subFunction); i >= 0) sub = kEscapes[i].name;
  } else if (run.opcode == 11) {
    if (const int32_t i = primitiveIndex(run.head.subFunction); i >= 0) sub = kPrimitives[i].name;
  }
  std::fprintf(stderr, "gem record at %d: %s (opcode %u), vertices %d, integers %d, sub-function %d%s%s%s\n",
               recordStart, known >= 0 ? kKnownRows[known].name : "unknown record", run.opcode,
               run.head.vertexCount, run.head.integerCount, run.head.subFunction, sub != nullptr ? " (" : "",
               sub != nullptr ? sub : "", sub != nullptr ? ")" : "");
}

}  // namespace img::gem
