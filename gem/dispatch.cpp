// The dispatch tables: opcodes, escapes and generalized drawing primitives.
#include "gem/dispatch.h"

#include <array>
#include <cstring>

#include "gem/driver_ops.h"
#include "gem/primitives.h"
#include "gem/reports.h"
#include "gem/stream_moves.h"
#include "im_gem2/gem.h"
#include "im_gem2/tavio.h"

namespace img::gem {
namespace {

using Handler = Outcome (*)(Record &);

// An outcome with endsRun set makes the record loop return its result at once: the loop reports
// nothing itself and does not move to the record's declared end. A handler whose failure must be
// reported therefore does so before it returns.
constexpr Outcome kGoOn{false, 0};
constexpr Outcome endWith(int result) { return {true, result}; }

// Reads n raw parameter bytes into the record buffer, zeroed first so that a cut record hands
// on zeros rather than the previous record's bytes. The loop ignores a short read.
uint8_t *raw(Record &r, int32_t n) {
  // n must not exceed GEM_RECORD_BUFFER_SIZE. The returned pointer is the run's one shared buffer,
  // so its bytes last only until the next raw() call.
  std::memset(r.buffer, 0, static_cast<size_t>(n));
  gem_read(r.state->stream, r.buffer, n);
  return r.buffer;
}

// Skips n bytes; a skip outside the data, or one that would move back, fails with 1.
Outcome skip(Record &r, int32_t n) {
  // n can go negative because escapes 23 and 25 compute it from the signed integer count in the
  // head: for escape 23, a count of 5 gives 2 * 0 + 18 = 18 bytes, but -5 gives 2 * -10 + 18 = -2.
  if (n < 0) return endWith(kSkipFailed);
  return gem_skipdata(r.state->stream, n) == 0 ? kGoOn : endWith(kSkipFailed);
}

// Passes a non-zero result on unchanged as the result of the run; 0 lets the loop go on.
Outcome endsOnFailure(int result) { return result != 0 ? endWith(result) : kGoOn; }

// ---- Escapes (opcode 5) ------------------------------------------------------------------

// Escape 99, by the first byte of its first integer.
struct GroupEntry {
  uint8_t code;
  // Returns nothing, so no group escape can end the run.
  void (*action)(Record &);
};
constexpr std::array<GroupEntry, 5> kGroupEscapes = {{
    {10, [](Record &r) { raw(r, 2); }},
    {49,  // edges off; inside a group, its object has no outline
     [](Record &r) {
       // The state and the driver are changed together, so that they agree on whether edges show.
       r.state->edgeVisible = 0;
       send<DRV_EDGE_VISIBILITY>(r.state, 0);
       if (r.group->open) r.group->withoutOutline = true;
     }},
    {50, [](Record &r) { r.state->drawMode = GEM_DRAW; }},
    {80,  // the fill attributes again, then capture the next area element
     [](Record &r) {
       // The stored attributes go through the same setters that opcodes 25, 23 and 24 use. The
       // group then starts with a clear mark, so an escape 49 that came before this one does not
       // take the outline from the new object.
       GemState *s = r.state;
       set_fill_color(s, s->fillColorRaw);
       set_fill_style(s, s->fillStyle);
       set_fill_index(s, s->fillIndex);
       s->roundRectOutline = 1;
       s->drawMode = GEM_DRAW_CAPTURE;
       *r.group = ObjectGroup{true, false};
     }},
    {81,  // draw the captured element: with its outline unless the group's mark says none
     [](Record &r) {
       GemState *s = r.state;
       s->drawMode = GEM_DRAW;
       // The mark must be read before the group is reset below, since a fresh group would always
       // ask for an outline. The sequence 80, 49, 81 draws without one; 49, 80, 81 draws with one.
       drawCapturedElement(s, !r.group->withoutOutline);
       s->roundRectOutline = 0;
       *r.group = ObjectGroup{};
     }},
}};

Outcome groupEscape(Record &r) {
  // The code is copied out because the action for code 10 reads into the same buffer while the
  // loop is still comparing. A cut record yields 0, which matches no entry.
  const uint8_t code = raw(r, 2)[0];
  for (const GroupEntry &e : kGroupEscapes)
    if (e.code == code) e.action(r);
  return kGoOn;  // any other code: nothing more
}

struct EscapeEntry {
  int16_t subFunction;
  Handler handler;
};
constexpr std::array<EscapeEntry, 4> kEscapes = {{
    {21, [](Record &r) { return skip(r, 8); }},
    {23, [](Record &r) { return skip(r, 2 * (int32_t{r.head.integerCount} - 5) + 18); }},
    {25, [](Record &r) { return skip(r, 2 * int32_t{r.head.integerCount}); }},
    {99, groupEscape},
}};

Outcome escape(Record &r) {
  for (const EscapeEntry &e : kEscapes)
    if (e.subFunction == r.head.subFunction) return e.handler(r);
  // The loop moves the stream to the record's declared end when it knows where the record started,
  // so unread parameters are not taken for the next record.
  return kGoOn;  // any other escape: nothing more is read
}

// ---- Generalized drawing primitives (opcode 11) ------------------------------------------

constexpr std::array<Handler, 11> kGdps = {
    nullptr,
    [](Record &r) { return (Gem_Rectangle(r.state, GEM_SOURCE_METAFILE), kGoOn); },
    [](Record &r) { return (Gem_Arc(r.state, GEM_SOURCE_METAFILE, 2), kGoOn); },
    [](Record &r) { return (Gem_Arc(r.state, GEM_SOURCE_METAFILE, 3), kGoOn); },
    [](Record &r) { return (Gem_Circle(r.state, GEM_SOURCE_METAFILE), kGoOn); },
    [](Record &r) { return (Gem_Ellipse(r.state, GEM_SOURCE_METAFILE), kGoOn); },
    [](Record &r) { return (Gem_EllArc(r.state, GEM_SOURCE_METAFILE, 6), kGoOn); },
    [](Record &r) { return (Gem_EllArc(r.state, GEM_SOURCE_METAFILE, 7), kGoOn); },
    [](Record &r) { return (Gem_RoundedRect(r.state, GEM_SOURCE_METAFILE, 2), kGoOn); },
    [](Record &r) { return (Gem_RoundedRect(r.state, GEM_SOURCE_METAFILE, 1), kGoOn); },
    [](Record &r) { return endsOnFailure(justified(r.state, int32_t{r.head.integerCount} - 2)); },
};

Outcome gdp(Record &r) {
  // Unsigned, so one bound check also rejects negative numbers: -1 becomes 65535. Number 0 is
  // inside the table but has a null entry, which leaves 1 to 10 as valid.
  const auto number = static_cast<uint16_t>(r.head.subFunction);
  if (number < kGdps.size() && kGdps[number] != nullptr) return kGdps[number](r);
  reportError(r.state->instance, kBadHeaderOrPrimitive);
  return endWith(kBadHeaderOrPrimitive);
}

// ---- Opcodes -----------------------------------------------------------------------------

Outcome unhandled(Record &r) {
  // An opcode without an entry in kHandled ends the import, even though its length is known from
  // the head.
  reportError(r.state->instance, kUnhandledOpcode);
  return endWith(kUnhandledOpcode);
}

// Accepts the record without reading its parameters; passing over them is left to the loop.
Outcome nothing(Record &) { return kGoOn; }

struct OpcodeEntry {
  uint8_t opcode;
  Handler handler;
};

// In entries of the form (call, kGoOn) the comma drops the call's result, so a failing setter does
// not stop the run. Those taking raw(r, 2)[0] see just the first parameter byte, 0 to 255.
constexpr OpcodeEntry kHandled[] = {
    {3, nothing},
    {4, nothing},
    {5, escape},
    {6, [](Record &r) { return endsOnFailure(Gem_Line(r.state, r.head.vertexCount)); }},
    {7, [](Record &r) { return endsOnFailure(Gem_Marker(r.state, r.head.vertexCount)); }},
    {8, [](Record &r) { return endsOnFailure(Gem_Text(r.state, r.head.integerCount)); }},
    {9, [](Record &r) { return endsOnFailure(Gem_Polygon(r.state, r.head.vertexCount)); }},
    {11, gdp},
    {12, [](Record &r) { return (set_char_ht(r.state), kGoOn); }},
    {13, [](Record &r) { return (set_text_rotation(r.state), kGoOn); }},
    {14, [](Record &r) { return (raw(r, 8), kGoOn); }},
    {15, [](Record &r) { return (set_line_style(r.state, raw(r, 2)[0]), kGoOn); }},
    {16, [](Record &r) { return (set_line_width(r.state, raw(r, 4)), kGoOn); }},
    {17, [](Record &r) { return (set_line_color(r.state, raw(r, 2)[0]), kGoOn); }},
    {18, [](Record &r) { return (set_mark_style(r.state, raw(r, 2)[0]), kGoOn); }},
    {19, [](Record &r) { return (set_mark_ht(r.state), kGoOn); }},
    {20, [](Record &r) { return (set_mark_color(r.state, raw(r, 2)[0]), kGoOn); }},
    {21, [](Record &r) {
       // Stores an index into the instance's font table, counted from 0, not a driver font. With
       // the default table, font 14 (Dutch 801 Roman) gives 13, and a number without a face, such
       // as 40, gives 1.
       r.state->fontIndex = static_cast<uint16_t>(get_font_num(r.state, raw(r, 2)[0]));
       return kGoOn;
     }},
    {22, [](Record &r) { return (set_char_color(r.state, raw(r, 2)[0]), kGoOn); }},
    {23, [](Record &r) { return (set_fill_style(r.state, raw(r, 2)[0]), kGoOn); }},
    {24, [](Record &r) { return (set_fill_index(r.state, raw(r, 2)[0]), kGoOn); }},
    {25, [](Record &r) { return (set_fill_color(r.state, raw(r, 2)[0]), kGoOn); }},
    {32, [](Record &r) { return (raw(r, 2), kGoOn); }},
    {39, [](Record &r) { return (set_text_align(r.state, raw(r, 4)), kGoOn); }},
    {104, [](Record &r) {
       // Takes the first integer; with an integer count of 3, the remaining 2 * (3 - 1) = 4 bytes
       // are passed over below.
       set_edge_vision(r.state, raw(r, 2)[0]);
       // The further integers are passed over, not stored.
       if (r.head.integerCount >= 2) gem_skipdata(r.state->stream, 2 * (int32_t{r.head.integerCount} - 1));
       return kGoOn;
     }},
    {106, [](Record &r) {
       const uint8_t *effects = raw(r, 2);
       // mapFont later reads this to choose the font: bit 0 asks for bold and bit 2 for italic, so
       // 5 asks for both.
       r.state->textEffects = effects[0];
       set_text_effects(r.state, effects);
       return kGoOn;
     }},
    {107, [](Record &r) { return (set_point_char_ht(r.state), kGoOn); }},
    {108, [](Record &r) { return (set_line_ends(r.state), kGoOn); }},
    {112, [](Record &r) {
       // Passed over whole: the stream moves by the record's own data length.
       if (gem_skipdata(r.state->stream, recordDataLength(r.head)) == 0) return kGoOn;
       // Unlike skip(), this failure is reported. The length cannot be negative, as
       // recordDataLength turns such a value into 0.
       reportError(r.state->instance, kCannotRead);
       return endWith(kCannotRead);
     }},
    {113, [](Record &r) { return skip(r, 2); }},
    {114, [](Record &r) { return (Gem_Rectangle(r.state, GEM_SOURCE_METAFILE), kGoOn); }},
    {129, [](Record &r) { return skip(r, 6); }},
    {133, [](Record &r) { return skip(r, 2); }},
};

constexpr std::array<Handler, 256> makeOpcodeTable() {
  std::array<Handler, 256> table{};
  // Filling every slot first means no entry is null, so dispatchRecord can call without a check.
  // If an opcode were listed twice in kHandled, the later entry would win.
  for (Handler &h : table) h = unhandled;
  for (const OpcodeEntry &e : kHandled) table[e.opcode] = e.handler;
  return table;
}

constexpr std::array<Handler, 256> kOpcodes = makeOpcodeTable();

}  // namespace

// The opcode is a single byte and the table has 256 entries, so the index cannot fall outside it.
Outcome dispatchRecord(Record &record, uint8_t opcode) { return kOpcodes[opcode](record); }

}  // namespace img::gem
