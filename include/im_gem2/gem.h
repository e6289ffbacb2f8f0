/* The GEM metafile interpreter: opening the input, the header, the record loop and the
 * record handlers that turn GEM attributes, primitives and text into driver operations.
 *
 * Every handler takes the run's GemState first. Handlers that can redraw a captured element
 * take a source argument: GEM_SOURCE_METAFILE reads the values from the metafile,
 * GEM_SOURCE_CAPTURED takes them from the captured copy. */
#ifndef IM_GEM2_GEM_H
#define IM_GEM2_GEM_H

#include <stdint.h>
#include "driver_abi.h"
#include "export.h"
#include "filter.h"

IMG_BEGIN_DECLS

#define GEM_SOURCE_METAFILE 1234
#define GEM_SOURCE_CAPTURED 2345

/* drawMode values. */
#define GEM_DRAW_SUPPRESS 0
#define GEM_DRAW 1
#define GEM_DRAW_CAPTURE 2

/* Size of the record buffer and of the captured element's buffer. */
#define GEM_RECORD_BUFFER_SIZE 1024

/* The interpreter's per-run state, in a zero-filled memory handle locked for the run. */
typedef struct GemState {
  void *stream;                 /* the metafile stream, or null */
  FilterInstance *instance;
  uint8_t fillStyle;            /* last GEM interior style as received */
  uint8_t textColorIndex;       /* text colour index, reduced modulo colorCount */
  uint16_t coordMode;           /* 2 when the y axis grows downward, else 0 */
  uint16_t patternsLoaded;      /* 1 once the extra fill patterns were sent */
  int16_t unitsPerInch;         /* metafile units per inch; 0 when the scale is unknown */
  void *inputMemory;            /* the host's input block, or null */
  void *inputMemoryData;        /* the locked input block while the stream is open */
  uint16_t fontIndex;           /* font table entry chosen by the last text-face record */
  uint16_t textEffects;         /* first byte of the last text-effects record */
  uint16_t drawMode;            /* GEM_DRAW_SUPPRESS, GEM_DRAW or GEM_DRAW_CAPTURE */
  DrvPoint cornerRadius;        /* radii of the last rounded rectangle: x then y */
  uint16_t edgeVisible;         /* the metafile's current edge visibility */
  uint8_t *pendingElement;      /* GEM_RECORD_BUFFER_SIZE bytes: the captured element */
  uint16_t pendingKind;         /* element code of the captured element */
  uint16_t roundRectOutline;    /* a captured rounded rectangle is redrawn with edges */
  double charHeight;            /* character height in metafile units */
  uint8_t palette[256][3];      /* the driver's colour table */
  int16_t colorCount;           /* colours in palette; every colour index is reduced by it */
  uint8_t fillColorRaw;         /* last GEM fill colour as received */
  uint8_t fillIndex;            /* last GEM fill style index as received */
} GemState;

/* ---- Input, header, characters -------------------------------------------------------- */

/* Opens the input: the host's stream procedure when the instance has one, else the host's
 * memory block when the input name is empty, else the named file. Null when it cannot. */
IMG_API void *gem_open(GemState *state, int32_t mode);
/* Closes the stream (and unlocks the memory block): the close result, 0 when none. */
IMG_API int gem_close(GemState *state);
/* 0 when exactly count bytes were read, 1 otherwise. */
IMG_API int gem_read(void *stream, void *buffer, int32_t count);
/* Moves the stream by count bytes from the current position: 0, or 1 when it cannot. Landing
 * exactly on the end of the data succeeds for every kind of stream. */
IMG_API int gem_skipdata(void *stream, int32_t count);
/* Reads and checks the header and fills the picture extent: 0; 1 when the marker is
 * missing; 14 (reported) when the header cannot be read. */
IMG_API int get_header(GemState *state, DrvPoint extent[2]);
/* Translates count (low 16 bits) GEM characters in place to code page 1004; returns 0. */
IMG_API int gem_char_translate(char *text, int32_t count);

/* ---- The interpreter ------------------------------------------------------------------ */

/* Replays the instance's metafile on the driver: the result code, 0 on success. */
IMG_API int im_gem(FilterInstance *instance);

/* ---- Attributes (the type, colour and index arguments use their low byte) ------------- */

IMG_API int set_line_style(GemState *state, int32_t type);
IMG_API int set_line_width(GemState *state, const uint8_t *vertex);
IMG_API int set_line_color(GemState *state, int32_t index);
IMG_API int set_line_ends(GemState *state);
IMG_API int set_mark_style(GemState *state, int32_t type);
IMG_API int set_mark_ht(GemState *state);
IMG_API int set_mark_color(GemState *state, int32_t index);
IMG_API int set_fill_style(GemState *state, int32_t style);
IMG_API int set_fill_index(GemState *state, int32_t index);
IMG_API int set_fill_color(GemState *state, int32_t index);
IMG_API int set_edge_vision(GemState *state, int32_t value);

/* ---- Primitives: 0, or 14 (reported) for an unreadable body; vertex lists also 1281 for
 * a negative count and 27 when memory is short ----------------------------------------- */

/* Reads one vertex into out[0] (x) and out[1] (y): 0, or 14 (reported). */
IMG_API int get_point(GemState *state, int16_t *out);
IMG_API int Gem_Line(GemState *state, int16_t count);
IMG_API int Gem_Polygon(GemState *state, int16_t count);
IMG_API int Gem_Marker(GemState *state, int16_t count);
IMG_API int Gem_Rectangle(GemState *state, int32_t source);
IMG_API int Gem_Circle(GemState *state, int32_t source);
IMG_API int Gem_Ellipse(GemState *state, int32_t source);
IMG_API int Gem_Arc(GemState *state, int32_t source, int32_t kind);
IMG_API int Gem_EllArc(GemState *state, int32_t source, int32_t kind);
IMG_API int Gem_RoundedRect(GemState *state, int32_t source, int32_t kind);
/* Draws the captured element with visible edges; returns 0. */
IMG_API int DrawElement(GemState *state);

/* ---- Text ----------------------------------------------------------------------------- */

/* 0, or 1281 when count is below 1. */
IMG_API int Gem_Text(GemState *state, int32_t count);
IMG_API int justified(GemState *state, int32_t count);
IMG_API int set_char_ht(GemState *state);
IMG_API int set_point_char_ht(GemState *state);
IMG_API int set_text_rotation(GemState *state);
IMG_API int set_char_color(GemState *state, int32_t index);
IMG_API int set_text_align(GemState *state, const uint8_t *parameters);
IMG_API int set_text_effects(GemState *state, const uint8_t *parameters);
/* The font table entry for a GEM font number; 1 when there is none. */
IMG_API int get_font_num(GemState *state, int32_t number);
/* Chooses and sends the driver font (from 1) for a font table entry and the effects. */
IMG_API int MapFont(GemState *state, int32_t entry);
/* Sends the byte at `font` as the driver font number. */
IMG_API int set_font_index(GemState *state, const uint8_t *font);

IMG_END_DECLS

#endif
