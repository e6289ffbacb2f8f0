/* Filter entry points, the filter instance record and the host's structures. */
#ifndef IM_GEM2_FILTER_H
#define IM_GEM2_FILTER_H

#include <stdint.h>
#include "export.h"
#include "platform.h"
#include "tavio.h"

IMG_BEGIN_DECLS

#define IMG_SETUP_MARKER 0xFFEEDDCCu
#define IMG_OPTIONS_SIZE 48
#define IMG_ENTRY_COUNT 8
#define IMG_DLL_NAME_SIZE 260
#define IMG_MAX_COLORS 256
#define IMG_MAX_FONTS 32
#define IMG_FONT_NAME_SIZE 65
#define IMG_COLOR_NAME_SIZE 17

/* Status callback of the host: (context, kind, code, a, b, class, ten values or null). */
typedef int (*StatusCallback)(uint64_t context, int32_t kind, int32_t code, int32_t a, int32_t b,
                              int32_t cls, int64_t *args);

/* The host's status block; the filter reads only the named fields. */
typedef struct StatusBlock {
  uint64_t unused0;
  uint64_t statusContext;         /* first argument of every status call */
  StatusCallback statusCallback;  /* null turns off reports, progress and abort checks */
  uint64_t unused3;
  uint64_t unused4;
  uint64_t unused5;
  void *inputMemory;              /* memory handle holding the whole input, or null */
} StatusBlock;

/* The host's structure for one ImportFile call; the filter reads it and writes nothing. */
typedef struct InterpretStructure {
  uint64_t unused0;
  void *setupHandle;              /* the instance xCreateSetup returned */
  uint64_t hostDeviceValue;
  const char *hostText1;          /* each copied to the instance when not null */
  const char *hostText2;
  const char *hostText3;
  StatusBlock *statusBlock;
  uint64_t hostStreamContext;     /* context of host-stream input */
  uint32_t inputSizeHint;         /* first value of inputSize */
} InterpretStructure;

struct DriverHandle;

/* The per-instance record, in a memory handle, followed by the option area. */
typedef struct FilterInstance {
  uint32_t setupMarker;                                   /* IMG_SETUP_MARKER */
  char inputFileName[8192];
  char driverMode[13];
  uint32_t profileColorCount;
  uint32_t paletteSize;
  uint8_t profilePalette[IMG_MAX_COLORS][3];
  char profilePaletteNames[IMG_MAX_COLORS][IMG_COLOR_NAME_SIZE];
  int32_t fontCount;                                      /* 0 to 32 */
  char faceNames[IMG_MAX_FONTS][IMG_FONT_NAME_SIZE];
  char substituteNames[IMG_MAX_FONTS][IMG_FONT_NAME_SIZE];
  char deviceName[144];
  char openParameter[160];
  char hostText1[144];
  char hostText2[144];
  char hostText3[144];
  uint32_t lastError;
  int32_t percentDone;
  int32_t inputSize;
  uint32_t progressLow;
  uint32_t progressHigh;
  struct DriverHandle *driver;
  char profileSection[144];
  char profileFile[144];
  char colorTableSource[144];
  StatusBlock *statusBlock;
  uint64_t hostDeviceValue;
  InterpretStructure *interpret;
  void *hostStreamProc;
  uint8_t options[IMG_OPTIONS_SIZE];
} FilterInstance;

/* Exported constants and buffers. */
IMG_API extern const int16_t IM_FilterVersion; /* 1 */
IMG_API extern const int32_t FileType;         /* 2 */
IMG_API extern const int32_t nTitle;           /* 5115 */
IMG_API extern char szIM_Filter[7];            /* "im_gem"; upper-cased in place by setup */
IMG_API extern char import_szDLLName[IMG_DLL_NAME_SIZE]; /* path the loader loaded us from */

/* Converts one metafile; returns the interpreter's result code, 0 on success. */
IMG_API int ImportFile(void *reserved, const char *openParameter, const char *deviceName,
                       const char *inputFileName, InterpretStructure *interpret);
/* Copies the host's structure into the locked instance (texts cut to their fields). */
IMG_API void SetInterpretStructure(FilterInstance *instance, InterpretStructure *interpret);
/* Fills a library record with the entry table (8 entries); a null record does nothing. */
IMG_API void fltLoadPointers(SharedLibRecord *record);
IMG_API void dummy_function(void);
IMG_API int32_t TAVGetFilterVersion(void);  /* 0x08000004 */
IMG_API int32_t GetOptionsSize(void);       /* 48 */
IMG_API int tavSetOptions(FilterInstance *instance); /* 1; changes nothing */
/* Puts the default settings into an instance; returns 1. */
IMG_API int xUseDefaultSettings(FilterInstance *instance);
/* Copies the text of string-table entry `id` (low 16 bits) into `buffer`. A text of `size`
 * characters or more is copied cut to `size` bytes without a terminator. Returns the text's
 * length when the id is in the table, 0 (and "Not Defined") when not. */
IMG_API int LoadString(void *module, int32_t id, char *buffer, int32_t size);

/* ---- Setup -------------------------------------------------------------------------- */

/* The module value the host passed to the last xCreateSetup. */
IMG_API extern void *hInst;

/* Creates an instance (a memory handle holding a FilterInstance) from the filter's profile:
 * `profileName`, or the library's base name and ".ini"; the setting is the section
 * `settingName`, or the one the profile's "~Mode" key in the filter's section names. Without
 * a profile the instance gets the default settings. Returns null when memory is short or
 * when a profile was found but its setting gives no "Driver" value. Upper-cases szIM_Filter. */
IMG_API void *xCreateSetup(void *module, const char *profileName, const char *settingName);
/* Frees an instance: 0, or -7 when the handle cannot be locked. */
IMG_API int32_t xDestroySetup(void *handle);
/* Does nothing; returns 0. */
IMG_API int32_t xEditSetup(void);
/* Loads the setting of the section instance->profileSection of instance->profileFile: the
 * driver mode, the colour-table source, the colours (when loadColors) and the font table
 * (when loadFonts). Returns 1, or 0 (nothing else changed) when the setting has no "Driver". */
IMG_API int xLoadProfile(FilterInstance *instance, int32_t loadFonts, int32_t loadColors);
/* Loads the setting whose key in the filter's section has the value "<short name>.<mode>"
 * (keys beginning with '*' first; keys beginning with '~' never) and returns 0; when there is
 * none, sets driverMode to that identifier and returns 1. */
IMG_API int32_t SetDriverMode(int32_t mode, FilterInstance *instance);
/* Escape 81 with size 8 stores the host's stream procedure `in`; escape 82 with size 8 the 8
 * bytes at `in` into the option area; other codes go to EscapeSetup. A handle that holds no
 * full instance has the escapes act on a block of its own. Returns 0. */
IMG_API int32_t xEscapeSetup(void *handle, int32_t code, int32_t size, void *in, void *out, void *extra);
/* The hook for other escape codes: does nothing, returns 0. */
IMG_API int32_t EscapeSetup(void *handle, int32_t code, int32_t size, void *in, void *out, void *extra);

/* ---- File information -------------------------------------------------------------- */

/* The record GetFileInfo clears and InfoPut fills; `size` is set by the caller, and nothing
 * beyond it is ever written. */
typedef struct FileInformation {
  int32_t size;          /* size of the record in bytes */
  uint8_t unused4[4];
  double item1;          /* item 1 */
  int32_t item3;         /* item 3 */
  uint8_t unused20[4];
  double item2;          /* item 2 */
  int32_t item4;         /* items 4 to 7 */
  int32_t item5;
  int32_t item6;
  int32_t item7;
  uint32_t item8;        /* item 8: 0 or 1 */
  int32_t item9;         /* item 9 */
  uint32_t itemMask;     /* bit n - 1 for item n set; present when the record holds it */
} FileInformation;

#define IMG_INFO_BAD_ITEM 17921  /* item outside 1 to 9, or outside the record */
#define IMG_INFO_BAD_VALUE 17922 /* value out of range */

/* Opens the input (through streamProc with `handle` as its context when given; otherwise over
 * the memory handle `handle` when `name` is empty; otherwise by name), clears the record
 * after its size field and has iGetFileInfo fill it. A record whose size is below 4 is left
 * alone. Returns 0. */
IMG_API int32_t GetFileInfo(const char *name, FileInformation *info, void *handle, StreamCallback streamProc);
/* The format's reader of file information: fills nothing, returns 0. */
IMG_API int32_t iGetFileInfo(void *stream, FileInformation *info, void *extra);
/* Stores item 1 to 9 (`value` points to a double for items 1 and 2, to an int32_t for the
 * others) and sets its bit in the mask: 0, IMG_INFO_BAD_ITEM or IMG_INFO_BAD_VALUE. Values:
 * above 0.0 for items 1 and 2, 0 or 1 for item 8, at least 1 for the others. */
IMG_API int32_t InfoPut(FileInformation *info, int32_t item, const void *value);

IMG_END_DECLS

#endif
