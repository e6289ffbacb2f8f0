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

/* Text alignment: horizontal 1 left, 2 centre, 3 right; vertical 1 top, 2 cap, 3 half,
 * 4 base, 5 bottom. */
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

/* ---- Slots of the operation table ----------------------------------------------------- */

enum DrvSlot {
  DRV_BEGIN_PICTURE = 5,
  DRV_BEGIN_PICTURE_BODY = 6,
  DRV_END_PICTURE = 7,
  DRV_VDC_TYPE = 29,
  DRV_INTEGER_PRECISION = 30,
  DRV_INDEX_PRECISION = 32,
  DRV_COLOR_PRECISION = 33,
  DRV_COLOR_INDEX_PRECISION = 34,
  DRV_FONT_LIST = 40,
  DRV_SCALING_MODE = 51,
  DRV_VDC_EXTENT = 58,
  DRV_BACKGROUND_COLOR = 59,
  DRV_AUXILIARY_COLOR = 76,
  DRV_TRANSPARENCY = 77,
  DRV_POLYLINE = 96,
  DRV_POLYMARKER = 98,
  DRV_TEXT = 100,
  DRV_RESTRICTED_TEXT = 102,
  DRV_POLYGON = 105,
  DRV_RECTANGLE = 109,
  DRV_CIRCLE = 110,
  DRV_CIRCULAR_ARC_CENTRE = 114,
  DRV_CIRCULAR_ARC_CENTRE_CLOSE = 115,
  DRV_ELLIPSE = 116,
  DRV_ELLIPTICAL_ARC = 117,
  DRV_ELLIPTICAL_ARC_CLOSE = 119,
  DRV_ROUNDED_RECTANGLE = 142,
  DRV_LINE_TYPE = 148,
  DRV_LINE_WIDTH = 149,
  DRV_LINE_COLOR = 150,
  DRV_MARKER_TYPE = 152,
  DRV_MARKER_SIZE = 153,
  DRV_MARKER_COLOR = 154,
  DRV_TEXT_FONT_INDEX = 156,
  DRV_TEXT_PRECISION = 157,
  DRV_TEXT_COLOR = 160,
  DRV_CHARACTER_HEIGHT = 161,
  DRV_CHARACTER_ORIENTATION = 162,
  DRV_TEXT_ALIGNMENT = 165,
  DRV_INTERIOR_STYLE = 169,
  DRV_FILL_COLOR = 170,
  DRV_HATCH_INDEX = 171,
  DRV_PATTERN_INDEX = 172,
  DRV_EDGE_TYPE = 174,
  DRV_EDGE_WIDTH = 175,
  DRV_EDGE_COLOR = 176,
  DRV_EDGE_VISIBILITY = 177,
  DRV_PATTERN_TABLE = 179,
  DRV_COLOR_TABLE = 181,
  DRV_UNDERLINE = 226,
  DRV_SHADOW = 228,
  DRV_OUTLINE = 232,
  DRV_EXTRA_ATTRIBUTE_1 = 235,
  DRV_EXTRA_ATTRIBUTE_2 = 236,
  DRV_LINE_END_STYLE = 243,
  DRV_INQUIRE_ERROR = 300,
  DRV_RESET_ERROR = 301,
  DRV_OPEN_WORKSTATION = 303,
  DRV_ACTIVATE_WORKSTATION = 305,
  DRV_DEACTIVATE_WORKSTATION = 306,
  DRV_CLOSE_WORKSTATION = 307,
  DRV_CLOSE_DRIVER = 308,
  DRV_DEVICE_VIEWPORT = 310,
  DRV_HOST_TEXTS = 316,
  DRV_TABLE_SIZE = 320 /* the table has at least this many slots */
};

/* ---- One function-pointer type per operation ------------------------------------------
 * Numbers are int32_t. Values the driver reads as 16-bit (line, marker and edge types, the
 * hatch index, the character height) arrive in the low 16 bits of a 32-bit argument. */

/* Picture */
typedef int32_t (*DrvBeginPictureFn)(void *context, const char *name);
typedef int32_t (*DrvBeginPictureBodyFn)(void *context);
typedef int32_t (*DrvEndPictureFn)(void *context);

/* Precisions and picture-wide settings */
typedef int32_t (*DrvVdcTypeFn)(void *context, int32_t value);
typedef int32_t (*DrvIntegerPrecisionFn)(void *context, int32_t value);
typedef int32_t (*DrvIndexPrecisionFn)(void *context, int32_t value);
typedef int32_t (*DrvColorPrecisionFn)(void *context, int32_t value);
typedef int32_t (*DrvColorIndexPrecisionFn)(void *context, int32_t value);
typedef int32_t (*DrvTextPrecisionFn)(void *context, int32_t value);
typedef int32_t (*DrvExtraAttribute1Fn)(void *context, int32_t value);
typedef int32_t (*DrvExtraAttribute2Fn)(void *context, int32_t value);
typedef int32_t (*DrvFontListFn)(void *context, int32_t count, const char *const *names);
/* mode 1: `factor` millimetres per unit; mode 2: no physical scale */
typedef int32_t (*DrvScalingModeFn)(void *context, int32_t mode, double factor);
typedef int32_t (*DrvVdcExtentFn)(void *context, const DrvPoint rect[2]);
typedef int32_t (*DrvDeviceViewportFn)(void *context, const DrvPoint rect[2]);
typedef int32_t (*DrvBackgroundColorFn)(void *context, const drvrgb *color);
typedef int32_t (*DrvColorTableFn)(void *context, int32_t first, int32_t count,
                                   const drvrgb *colors);
typedef int32_t (*DrvHostTextsFn)(void *context, const char *text1, const char *text2,
                                  const char *text3);

/* Attributes */
typedef int32_t (*DrvAuxiliaryColorFn)(void *context, const DrvColorRecord *color);
typedef int32_t (*DrvTransparencyFn)(void *context, int32_t flag);
typedef int32_t (*DrvLineTypeFn)(void *context, int32_t type);
typedef int32_t (*DrvLineWidthFn)(void *context, const DrvWidthRecord *width);
typedef int32_t (*DrvLineColorFn)(void *context, const DrvColorRecord *color);
typedef int32_t (*DrvMarkerTypeFn)(void *context, int32_t type);
typedef int32_t (*DrvMarkerSizeFn)(void *context, const DrvSizeRecord *size);
typedef int32_t (*DrvMarkerColorFn)(void *context, const DrvColorRecord *color);
typedef int32_t (*DrvInteriorStyleFn)(void *context, int32_t style);
typedef int32_t (*DrvFillColorFn)(void *context, const DrvColorRecord *color);
typedef int32_t (*DrvHatchIndexFn)(void *context, int32_t hatch);
typedef int32_t (*DrvPatternIndexFn)(void *context, int32_t pattern);
typedef int32_t (*DrvEdgeTypeFn)(void *context, int32_t type);
typedef int32_t (*DrvEdgeWidthFn)(void *context, const DrvWidthRecord *width);
typedef int32_t (*DrvEdgeColorFn)(void *context, const DrvColorRecord *color);
typedef int32_t (*DrvEdgeVisibilityFn)(void *context, int32_t flag);
/* `rowBytes`: `rows` rows of (columns + 7) / 8 bytes, top row first */
typedef int32_t (*DrvPatternTableFn)(void *context, int32_t index, int32_t columns,
                                     int32_t rows, int32_t zero, const uint8_t *rowBytes);
/* `first` and `second` carry the bit patterns of two doubles */
typedef int32_t (*DrvLineEndStyleFn)(void *context, int32_t which, int32_t kind, uint64_t first,
                                     uint64_t second);

/* Primitives */
typedef int32_t (*DrvPolylineFn)(void *context, int32_t count, const DrvPoint *points);
typedef int32_t (*DrvPolymarkerFn)(void *context, int32_t count, const DrvPoint *points);
typedef int32_t (*DrvPolygonFn)(void *context, int32_t count, const DrvPoint *points);
typedef int32_t (*DrvRectangleFn)(void *context, const DrvPoint corners[2]);
typedef int32_t (*DrvCircleFn)(void *context, const DrvPoint *centre, uint32_t radius);
/* vectors: start, end */
typedef int32_t (*DrvCircularArcCentreFn)(void *context, const DrvPoint *centre,
                                          const DrvPoint vectors[2], uint32_t radius);
typedef int32_t (*DrvCircularArcCentreCloseFn)(void *context, const DrvPoint *centre,
                                               const DrvPoint vectors[2], uint32_t radius,
                                               int32_t closeType);
/* endpoints: the two conjugate-diameter endpoints */
typedef int32_t (*DrvEllipseFn)(void *context, const DrvPoint *centre,
                                const DrvPoint endpoints[2]);
typedef int32_t (*DrvEllipticalArcFn)(void *context, const DrvPoint *centre,
                                      const DrvPoint endpoints[2], const DrvPoint vectors[2]);
typedef int32_t (*DrvEllipticalArcCloseFn)(void *context, const DrvPoint *centre,
                                           const DrvPoint endpoints[2],
                                           const DrvPoint vectors[2], int32_t closeType);
typedef int32_t (*DrvRoundedRectangleFn)(void *context, const DrvPoint corners[2],
                                         const DrvPoint *radii);

/* Text; characters are code page 1004 */
typedef int32_t (*DrvTextFn)(void *context, const DrvPoint *position, int32_t finalFlag,
                             const char *chars);
typedef int32_t (*DrvRestrictedTextFn)(void *context, const DrvPoint *extent,
                                       const DrvPoint *position, int32_t finalFlag,
                                       const char *chars);
typedef int32_t (*DrvTextFontIndexFn)(void *context, int32_t font);
typedef int32_t (*DrvTextColorFn)(void *context, const DrvColorRecord *color);
typedef int32_t (*DrvCharacterHeightFn)(void *context, int32_t height);
/* vectors: up, base */
typedef int32_t (*DrvCharacterOrientationFn)(void *context, const DrvPoint vectors[2]);
typedef int32_t (*DrvTextAlignmentFn)(void *context, const DrvAlignment *alignment,
                                      const uint64_t zeros[2]);
typedef int32_t (*DrvUnderlineFn)(void *context, int32_t on, const DrvColorRecord *color);
typedef int32_t (*DrvShadowFn)(void *context, int32_t on, const DrvColorRecord *color,
                               const DrvPoint *offset);
typedef int32_t (*DrvOutlineFn)(void *context, int32_t on, int32_t zero,
                                const DrvColorRecord *color);

/* Errors */
/* Sets *flag to 1 and fills *error when an error is pending. */
typedef int32_t (*DrvInquireErrorFn)(void *context, int32_t one, uint32_t *flag, drvError *error);
typedef int32_t (*DrvResetErrorFn)(void *context);

/* Workstation and driver */
typedef int32_t (*DrvOpenWorkstationFn)(void *context, const char *device,
                                        const char *openParameter, int32_t zero,
                                        uint64_t hostValue, void *statusBlock);
typedef int32_t (*DrvActivateWorkstationFn)(void *context, const char *device);
typedef int32_t (*DrvDeactivateWorkstationFn)(void *context);
typedef int32_t (*DrvCloseWorkstationFn)(void *context);
typedef int32_t (*DrvCloseDriverFn)(void *context);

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

#endif
