/* The graphics driver's ABI, shared by the filter and the driver library libqv_unx2.so.
 *
 * A driver library hands out an entry table (the same format as a filter's, see FilterEntry)
 * with three entries: "C_OpenCGI" makes a driver context, "C_GetGDSFAddr" gives the
 * operation table, "UnLoadGDSF" is asked before the library is unloaded. The operation table
 * is an array of DRV_TABLE_SIZE function pointers indexed by slot; a null slot is an
 * operation the driver does not offer, and the filter skips such a call. Every operation
 * takes the driver context first and returns an int32_t that nobody reads, except
 * openWorkstation and closeWorkstation, whose low 16 bits are a status: 0 or a driver error
 * number.
 *
 * Records are in the machine's (little-endian) byte order. */
#ifndef IM_GEM2_DRIVER_ABI_H
#define IM_GEM2_DRIVER_ABI_H

#include <stddef.h>
#include <stdint.h>
#include "export.h"

IMG_BEGIN_DECLS

/* ---- Library entries ---------------------------------------------------------------- */

#define DRV_DEFAULT_LIBRARY "libqv_unx2.so"
#define DRV_ENTRY_OPEN_CGI "C_OpenCGI"
#define DRV_ENTRY_GET_TABLE "C_GetGDSFAddr"
#define DRV_ENTRY_UNLOAD "UnLoadGDSF"

/* The context's first field points at the place where the loader stores its
 * shared-library record; the rest of the context is the driver's own. */
typedef struct DrvContextHead {
  void **libraryRecordSlot;
} DrvContextHead;

/* C_OpenCGI(0): a new driver context, or null. */
typedef void *(*DrvOpenCgiFn)(int32_t zero);
/* C_GetGDSFAddr(context): the operation table of DRV_TABLE_SIZE slots. */
typedef void **(*DrvGetTableFn)(void *context);
/* UnLoadGDSF(library record): a positive result keeps the library loaded. */
typedef int16_t (*DrvUnloadFn)(void *libraryRecord);

/* ---- Records -------------------------------------------------------------------------- */

/* A point: two 8-byte slots, each a signed 16-bit coordinate in its first two bytes; the
 * other six bytes of a slot are undefined. A rectangle or a vector pair is two points. */
typedef struct DrvPoint {
  int16_t x;
  uint8_t xRest[6];
  int16_t y;
  uint8_t yRest[6];
} DrvPoint;

/* A colour index record: the index in the first 16-bit field, the rest undefined. Width and
 * marker-size records have the same form, with the width or the height in that field. */
typedef struct DrvColorRecord {
  int16_t value;
  uint8_t rest[14];
} DrvColorRecord;
typedef DrvColorRecord DrvWidthRecord;
typedef DrvColorRecord DrvSizeRecord;

/* A direct colour: the intensity (0 to 255) is the low byte of each cell. */
typedef struct drvrgb {
  uint32_t red;
  uint32_t green;
  uint32_t blue;
} drvrgb;

/* The pending error that inquireError fills; callers give it 16 bytes of room. */
typedef struct drvError {
  int16_t errorNumber;
  int16_t errorDetail;
  uint8_t rest[12];
} drvError;

/* Text alignment: a DrvHorizontalAlignment and a DrvVerticalAlignment value. */
typedef struct DrvAlignment {
  int16_t horizontal;
  int16_t vertical;
} DrvAlignment;

/* The layouts both sides rely on. */
#ifdef __cplusplus
#define IMG_DRV_LAYOUT(condition, text) static_assert(condition, text)
#else
#define IMG_DRV_LAYOUT(condition, text) _Static_assert(condition, text)
#endif
IMG_DRV_LAYOUT(sizeof(DrvPoint) == 16, "a point is two 8-byte slots");
IMG_DRV_LAYOUT(offsetof(DrvPoint, y) == 8, "y starts the second slot");
IMG_DRV_LAYOUT(sizeof(DrvColorRecord) == 16, "a colour record is 16 bytes");
IMG_DRV_LAYOUT(sizeof(drvrgb) == 12, "a direct colour is three 4-byte cells");
IMG_DRV_LAYOUT(sizeof(drvError) == 16, "the error record has 16 bytes of room");
IMG_DRV_LAYOUT(offsetof(drvError, errorDetail) == 2, "the detail follows the number");
IMG_DRV_LAYOUT(sizeof(DrvAlignment) == 4, "alignment is two 16-bit values");
#undef IMG_DRV_LAYOUT

/* ---- The operations ------------------------------------------------------------------
 * Every operation of the table, listed once. Each row is
 *   DRV_OPERATION(slot, SLOT, Type, name, (parameters), (arguments))
 * and gives the slot constant DRV_<SLOT>, the function-pointer type Drv<Type>Fn, the
 * operation's name (as the trace writes it), its parameters with the context first, and the
 * names of those parameters in order. Expand a list with a macro of that form to generate
 * what follows the operations (see the slot constants and types below).
 *
 * Numbers are int32_t. Values the driver reads as 16-bit (line, marker and edge types, the
 * hatch index, the character height) arrive in the low 16 bits of a 32-bit argument. */

/* What a device draws: the picture, its settings, attributes, primitives and text. */
#define DRV_PICTURE_OPERATIONS(DRV_OPERATION)                                                  \
  /* Picture */                                                                                \
  DRV_OPERATION(5, BEGIN_PICTURE, BeginPicture, beginPicture,                                  \
                (void *context, const char *name), (context, name))                            \
  DRV_OPERATION(6, BEGIN_PICTURE_BODY, BeginPictureBody, beginPictureBody, (void *context),    \
                (context))                                                                     \
  DRV_OPERATION(7, END_PICTURE, EndPicture, endPicture, (void *context), (context))            \
  DRV_OPERATION(316, HOST_TEXTS, HostTexts, hostTexts,                                         \
                (void *context, const char *text1, const char *text2, const char *text3),      \
                (context, text1, text2, text3))                                                \
  /* Precisions and picture-wide settings */                                                   \
  DRV_OPERATION(29, VDC_TYPE, VdcType, vdcType, (void *context, int32_t value),                \
                (context, value))                                                              \
  DRV_OPERATION(30, INTEGER_PRECISION, IntegerPrecision, integerPrecision,                     \
                (void *context, int32_t value), (context, value))                              \
  DRV_OPERATION(32, INDEX_PRECISION, IndexPrecision, indexPrecision,                           \
                (void *context, int32_t value), (context, value))                              \
  DRV_OPERATION(33, COLOR_PRECISION, ColorPrecision, colorPrecision,                           \
                (void *context, int32_t value), (context, value))                              \
  DRV_OPERATION(34, COLOR_INDEX_PRECISION, ColorIndexPrecision, colorIndexPrecision,           \
                (void *context, int32_t value), (context, value))                              \
  DRV_OPERATION(157, TEXT_PRECISION, TextPrecision, textPrecision,                             \
                (void *context, int32_t value), (context, value))                              \
  DRV_OPERATION(235, EXTRA_ATTRIBUTE_1, ExtraAttribute1, extraAttribute1,                      \
                (void *context, int32_t value), (context, value))                              \
  DRV_OPERATION(236, EXTRA_ATTRIBUTE_2, ExtraAttribute2, extraAttribute2,                      \
                (void *context, int32_t value), (context, value))                              \
  DRV_OPERATION(40, FONT_LIST, FontList, fontList,                                             \
                (void *context, int32_t count, const char *const *names),                      \
                (context, count, names))                                                       \
  /* mode 1: `factor` millimetres per unit; mode 2: no physical scale */                       \
  DRV_OPERATION(51, SCALING_MODE, ScalingMode, scalingMode,                                    \
                (void *context, int32_t mode, double factor), (context, mode, factor))         \
  DRV_OPERATION(58, VDC_EXTENT, VdcExtent, vdcExtent,                                          \
                (void *context, const DrvPoint rect[2]), (context, rect))                      \
  DRV_OPERATION(310, DEVICE_VIEWPORT, DeviceViewport, deviceViewport,                          \
                (void *context, const DrvPoint rect[2]), (context, rect))                      \
  DRV_OPERATION(59, BACKGROUND_COLOR, BackgroundColor, backgroundColor,                        \
                (void *context, const drvrgb *color), (context, color))                        \
  DRV_OPERATION(181, COLOR_TABLE, ColorTable, colorTable,                                      \
                (void *context, int32_t first, int32_t count, const drvrgb *colors),           \
                (context, first, count, colors))                                               \
  /* Attributes */                                                                             \
  DRV_OPERATION(76, AUXILIARY_COLOR, AuxiliaryColor, auxiliaryColor,                           \
                (void *context, const DrvColorRecord *color), (context, color))                \
  DRV_OPERATION(77, TRANSPARENCY, Transparency, transparency, (void *context, int32_t flag),   \
                (context, flag))                                                               \
  DRV_OPERATION(148, LINE_TYPE, LineType, lineType, (void *context, int32_t type),             \
                (context, type))                                                               \
  DRV_OPERATION(149, LINE_WIDTH, LineWidth, lineWidth,                                         \
                (void *context, const DrvWidthRecord *width), (context, width))                \
  DRV_OPERATION(150, LINE_COLOR, LineColor, lineColor,                                         \
                (void *context, const DrvColorRecord *color), (context, color))                \
  DRV_OPERATION(152, MARKER_TYPE, MarkerType, markerType, (void *context, int32_t type),       \
                (context, type))                                                               \
  DRV_OPERATION(153, MARKER_SIZE, MarkerSize, markerSize,                                      \
                (void *context, const DrvSizeRecord *size), (context, size))                   \
  DRV_OPERATION(154, MARKER_COLOR, MarkerColor, markerColor,                                   \
                (void *context, const DrvColorRecord *color), (context, color))                \
  DRV_OPERATION(169, INTERIOR_STYLE, InteriorStyle, interiorStyle,                             \
                (void *context, int32_t style), (context, style))                              \
  DRV_OPERATION(170, FILL_COLOR, FillColor, fillColor,                                         \
                (void *context, const DrvColorRecord *color), (context, color))                \
  DRV_OPERATION(171, HATCH_INDEX, HatchIndex, hatchIndex, (void *context, int32_t hatch),      \
                (context, hatch))                                                              \
  DRV_OPERATION(172, PATTERN_INDEX, PatternIndex, patternIndex,                                \
                (void *context, int32_t pattern), (context, pattern))                          \
  DRV_OPERATION(174, EDGE_TYPE, EdgeType, edgeType, (void *context, int32_t type),             \
                (context, type))                                                               \
  DRV_OPERATION(175, EDGE_WIDTH, EdgeWidth, edgeWidth,                                         \
                (void *context, const DrvWidthRecord *width), (context, width))                \
  DRV_OPERATION(176, EDGE_COLOR, EdgeColor, edgeColor,                                         \
                (void *context, const DrvColorRecord *color), (context, color))                \
  DRV_OPERATION(177, EDGE_VISIBILITY, EdgeVisibility, edgeVisibility,                          \
                (void *context, int32_t flag), (context, flag))                                \
  /* `rowBytes`: `rows` rows of (columns + 7) / 8 bytes, top row first */                      \
  DRV_OPERATION(179, PATTERN_TABLE, PatternTable, patternTable,                                \
                (void *context, int32_t index, int32_t columns, int32_t rows, int32_t zero,    \
                 const uint8_t *rowBytes),                                                     \
                (context, index, columns, rows, zero, rowBytes))                               \
  /* `first` and `second` carry the bit patterns of two doubles */                             \
  DRV_OPERATION(243, LINE_END_STYLE, LineEndStyle, lineEndStyle,                               \
                (void *context, int32_t which, int32_t kind, uint64_t first, uint64_t second), \
                (context, which, kind, first, second))                                         \
  /* Primitives */                                                                             \
  DRV_OPERATION(96, POLYLINE, Polyline, polyline,                                              \
                (void *context, int32_t count, const DrvPoint *points),                        \
                (context, count, points))                                                      \
  DRV_OPERATION(98, POLYMARKER, Polymarker, polymarker,                                        \
                (void *context, int32_t count, const DrvPoint *points),                        \
                (context, count, points))                                                      \
  DRV_OPERATION(105, POLYGON, Polygon, polygon,                                                \
                (void *context, int32_t count, const DrvPoint *points),                        \
                (context, count, points))                                                      \
  DRV_OPERATION(109, RECTANGLE, Rectangle, rectangle,                                          \
                (void *context, const DrvPoint corners[2]), (context, corners))                \
  DRV_OPERATION(110, CIRCLE, Circle, circle,                                                   \
                (void *context, const DrvPoint *centre, uint32_t radius),                      \
                (context, centre, radius))                                                     \
  /* vectors: start, end */                                                                    \
  DRV_OPERATION(114, CIRCULAR_ARC_CENTRE, CircularArcCentre, circularArcCentre,                \
                (void *context, const DrvPoint *centre, const DrvPoint vectors[2],             \
                 uint32_t radius),                                                             \
                (context, centre, vectors, radius))                                            \
  DRV_OPERATION(115, CIRCULAR_ARC_CENTRE_CLOSE, CircularArcCentreClose, circularArcCentreClose,\
                (void *context, const DrvPoint *centre, const DrvPoint vectors[2],             \
                 uint32_t radius, int32_t closeType),                                          \
                (context, centre, vectors, radius, closeType))                                 \
  /* endpoints: the two conjugate-diameter endpoints */                                        \
  DRV_OPERATION(116, ELLIPSE, Ellipse, ellipse,                                                \
                (void *context, const DrvPoint *centre, const DrvPoint endpoints[2]),          \
                (context, centre, endpoints))                                                  \
  DRV_OPERATION(117, ELLIPTICAL_ARC, EllipticalArc, ellipticalArc,                             \
                (void *context, const DrvPoint *centre, const DrvPoint endpoints[2],           \
                 const DrvPoint vectors[2]),                                                   \
                (context, centre, endpoints, vectors))                                         \
  DRV_OPERATION(119, ELLIPTICAL_ARC_CLOSE, EllipticalArcClose, ellipticalArcClose,             \
                (void *context, const DrvPoint *centre, const DrvPoint endpoints[2],           \
                 const DrvPoint vectors[2], int32_t closeType),                                \
                (context, centre, endpoints, vectors, closeType))                              \
  DRV_OPERATION(142, ROUNDED_RECTANGLE, RoundedRectangle, roundedRectangle,                    \
                (void *context, const DrvPoint corners[2], const DrvPoint *radii),             \
                (context, corners, radii))                                                     \
  /* Text; characters are code page 1004 */                                                    \
  DRV_OPERATION(100, TEXT, Text, text,                                                         \
                (void *context, const DrvPoint *position, int32_t finalFlag,                   \
                 const char *chars),                                                           \
                (context, position, finalFlag, chars))                                         \
  DRV_OPERATION(102, RESTRICTED_TEXT, RestrictedText, restrictedText,                          \
                (void *context, const DrvPoint *extent, const DrvPoint *position,              \
                 int32_t finalFlag, const char *chars),                                        \
                (context, extent, position, finalFlag, chars))                                 \
  DRV_OPERATION(156, TEXT_FONT_INDEX, TextFontIndex, textFontIndex,                            \
                (void *context, int32_t font), (context, font))                                \
  DRV_OPERATION(160, TEXT_COLOR, TextColor, textColor,                                         \
                (void *context, const DrvColorRecord *color), (context, color))                \
  DRV_OPERATION(161, CHARACTER_HEIGHT, CharacterHeight, characterHeight,                       \
                (void *context, int32_t height), (context, height))                            \
  /* vectors: up, base */                                                                      \
  DRV_OPERATION(162, CHARACTER_ORIENTATION, CharacterOrientation, characterOrientation,        \
                (void *context, const DrvPoint vectors[2]), (context, vectors))                \
  DRV_OPERATION(165, TEXT_ALIGNMENT, TextAlignment, textAlignment,                             \
                (void *context, const DrvAlignment *alignment, const uint64_t zeros[2]),       \
                (context, alignment, zeros))                                                   \
  DRV_OPERATION(226, UNDERLINE, Underline, underline,                                          \
                (void *context, int32_t on, const DrvColorRecord *color), (context, on, color))\
  DRV_OPERATION(228, SHADOW, Shadow, shadow,                                                   \
                (void *context, int32_t on, const DrvColorRecord *color,                       \
                 const DrvPoint *offset),                                                      \
                (context, on, color, offset))                                                  \
  DRV_OPERATION(232, OUTLINE, Outline, outline,                                                \
                (void *context, int32_t on, int32_t zero, const DrvColorRecord *color),        \
                (context, on, zero, color))

/* What the driver answers itself: the workstation and the pending error. openWorkstation
 * and closeWorkstation return a 16-bit status. */
#define DRV_CONTROL_OPERATIONS(DRV_OPERATION)                                                  \
  DRV_OPERATION(303, OPEN_WORKSTATION, OpenWorkstation, openWorkstation,                       \
                (void *context, const char *device, const char *openParameter, int32_t zero,   \
                 uint64_t hostValue, void *statusBlock),                                       \
                (context, device, openParameter, zero, hostValue, statusBlock))                \
  DRV_OPERATION(305, ACTIVATE_WORKSTATION, ActivateWorkstation, activateWorkstation,           \
                (void *context, const char *device), (context, device))                        \
  DRV_OPERATION(306, DEACTIVATE_WORKSTATION, DeactivateWorkstation, deactivateWorkstation,     \
                (void *context), (context))                                                    \
  DRV_OPERATION(307, CLOSE_WORKSTATION, CloseWorkstation, closeWorkstation, (void *context),   \
                (context))                                                                     \
  DRV_OPERATION(308, CLOSE_DRIVER, CloseDriver, closeDriver, (void *context), (context))       \
  /* Sets *flag to 1 and fills *error when an error is pending. */                             \
  DRV_OPERATION(300, INQUIRE_ERROR, InquireError, inquireError,                                \
                (void *context, int32_t one, uint32_t *flag, drvError *error),                 \
                (context, one, flag, error))                                                   \
  DRV_OPERATION(301, RESET_ERROR, ResetError, resetError, (void *context), (context))

#define DRV_OPERATIONS(DRV_OPERATION) \
  DRV_PICTURE_OPERATIONS(DRV_OPERATION) DRV_CONTROL_OPERATIONS(DRV_OPERATION)

/* ---- Slots and function-pointer types, from the list -------------------------------- */

#define DRV_SLOT_CONSTANT_(slot, SLOT, Type, name, parameters, arguments) DRV_##SLOT = slot,
enum DrvSlot {
  DRV_OPERATIONS(DRV_SLOT_CONSTANT_)
  DRV_TABLE_SIZE = 320 /* the table has at least this many slots */
};
#undef DRV_SLOT_CONSTANT_

#define DRV_FUNCTION_TYPE_(slot, SLOT, Type, name, parameters, arguments) \
  typedef int32_t(*Drv##Type##Fn) parameters;
DRV_OPERATIONS(DRV_FUNCTION_TYPE_)
#undef DRV_FUNCTION_TYPE_

/* ---- The default colours ------------------------------------------------------------
 * Entries 0 to 15 of every picture's colour table, red, green, blue: what the filter sends
 * first and what the driver assumes before a colour table arrives. An initializer for an
 * array of DRV_DEFAULT_COLOR_COUNT triples. */
#define DRV_DEFAULT_COLOR_COUNT 16
#define DRV_DEFAULT_COLORS                                                          \
  {                                                                                 \
    {255, 255, 255}, {0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 255, 255}, \
    {255, 255, 0}, {255, 0, 255}, {170, 170, 170}, {85, 85, 85}, {127, 0, 0},        \
    {0, 127, 0}, {0, 0, 127}, {0, 127, 127}, {127, 127, 0}, {127, 0, 127}            \
  }

/* ---- The values attribute operations carry ------------------------------------------
 * Positive line, marker, pattern and hatch numbers are the graphics standard's; negative
 * ones are this driver's own looks. Every number, known or not, is drawn somehow. */

/* lineType and edgeType */
enum DrvLineType {
  DRV_LINE_SOLID = 1,
  DRV_LINE_DASH = 2,
  DRV_LINE_DOT = 3,
  DRV_LINE_DASH_DOT = 4,
  DRV_LINE_DASH_DOT_DOT = 5
};

/* markerType */
enum DrvMarkerType {
  DRV_MARKER_DOT = 1,
  DRV_MARKER_PLUS = 2,
  DRV_MARKER_ASTERISK = 3,
  DRV_MARKER_CIRCLE = 4,
  DRV_MARKER_CROSS = 5
};

/* interiorStyle */
enum DrvInteriorStyle {
  DRV_INTERIOR_HOLLOW = 0, /* the boundary only, in the fill colour */
  DRV_INTERIOR_SOLID = 1,
  DRV_INTERIOR_PATTERN = 2,
  DRV_INTERIOR_HATCH = 3,
  DRV_INTERIOR_EMPTY = 4 /* nothing but the edge */
};

/* textAlignment: 0 in either field is the normal alignment, left and base. */
enum DrvHorizontalAlignment {
  DRV_HALIGN_NORMAL = 0,
  DRV_HALIGN_LEFT = 1,
  DRV_HALIGN_CENTRE = 2,
  DRV_HALIGN_RIGHT = 3
};
enum DrvVerticalAlignment {
  DRV_VALIGN_NORMAL = 0,
  DRV_VALIGN_TOP = 1,
  DRV_VALIGN_CAP = 2,
  DRV_VALIGN_HALF = 3,
  DRV_VALIGN_BASE = 4,
  DRV_VALIGN_BOTTOM = 5
};

/* lineEndStyle: `which` end, and its kind */
enum DrvLineEndWhich { DRV_ENDS_START = 1, DRV_ENDS_FINISH = 2, DRV_ENDS_BOTH = 3 };
enum DrvLineEndKind {
  DRV_END_ROUND = 1,
  DRV_END_SQUARE = 2, /* butt */
  DRV_END_PROJECTING = 3,
  DRV_END_ARROW = 4 /* parameters: the head's length and width */
};

/* circularArcCentreClose and ellipticalArcClose */
enum DrvCloseType { DRV_CLOSE_PIE = 0, DRV_CLOSE_CHORD = 1 };

/* ---- Driver error numbers that libqv_unx2.so reports ---------------------------------
 * openWorkstation and closeWorkstation return them as their status; other failures become
 * the pending error that inquireError reports. The filter maps them to its result codes:
 * 21 to 12, 300 to 27, 303 to 15, 304 to 19. */
#define DRV_STATUS_OK 0
#define DRV_STATUS_UNKNOWN_DEVICE 21     /* openWorkstation: no device of that name */
#define DRV_STATUS_NO_MEMORY 300         /* the driver ran out of memory */
#define DRV_STATUS_OUTPUT_NOT_CREATED 303 /* openWorkstation: the output cannot be created */
#define DRV_STATUS_OUTPUT_FAILED 304     /* writing the output failed */
/* An open status that the filter counts as success without activating the device. */
#define DRV_STATUS_ALREADY_OPEN 76

IMG_END_DECLS

#ifdef __cplusplus
/* ---- C++: slots known at compile time ------------------------------------------------
 * DrvOperation<slot> names the operation of a slot and its function-pointer type. A table
 * is filled with drvSetOperation and read with drvGetOperation; a function of another type
 * than its slot's does not compile. */
template <int Slot>
struct DrvOperation;
#define DRV_OPERATION_TRAIT_(slot, SLOT, Type, operationName, parameters, arguments) \
  template <>                                                                      \
  struct DrvOperation<DRV_##SLOT> {                                                \
    using Fn = Drv##Type##Fn;                                                      \
    static constexpr const char *name = #operationName;                            \
  };
DRV_OPERATIONS(DRV_OPERATION_TRAIT_)
#undef DRV_OPERATION_TRAIT_

template <int Slot>
inline void drvSetOperation(void **table, typename DrvOperation<Slot>::Fn operation) {
  static_assert(Slot >= 0 && Slot < DRV_TABLE_SIZE, "a slot of the table");
  table[Slot] = reinterpret_cast<void *>(operation);
}

/* The operation in a slot, or null when the driver does not offer it. */
template <int Slot>
inline typename DrvOperation<Slot>::Fn drvGetOperation(void *const *table) {
  static_assert(Slot >= 0 && Slot < DRV_TABLE_SIZE, "a slot of the table");
  return reinterpret_cast<typename DrvOperation<Slot>::Fn>(table[Slot]);
}
#endif

#endif
