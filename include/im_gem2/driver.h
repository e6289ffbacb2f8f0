/* The graphics driver bridge: loading the driver library, opening its device and picture,
 * picture-wide settings, the status protocol with the host, result codes and progress.
 *
 * All functions but OpenGDSF, CloseGDSF, CallGetSet_Status and maperror take the filter
 * instance first and reach the driver through its `driver` handle; an operation whose slot
 * the driver leaves null is skipped. Results are the filter's result codes (IMG_RESULT_*),
 * 0 on success. */
#ifndef IM_GEM2_DRIVER_H
#define IM_GEM2_DRIVER_H

#include <stdint.h>
#include "driver_abi.h"
#include "export.h"
#include "filter.h"
#include "platform.h"

IMG_BEGIN_DECLS

/* ---- Result codes of the filter (what ImportFile returns) ------------------------------ */

#define IMG_RESULT_OK 0
#define IMG_RESULT_SKIP_FAILED 1          /* a skip over record data failed */
#define IMG_RESULT_CANNOT_OPEN_INPUT 7    /* the input cannot be opened */
#define IMG_RESULT_DRIVER_302_269 9       /* driver error 302 with detail 269 */
#define IMG_RESULT_DEVICE 12              /* driver errors 21-26; device closed without driver */
#define IMG_RESULT_DRIVER_161_166 13      /* driver errors 161 to 166 */
#define IMG_RESULT_READ_FAILED 14         /* the metafile cannot be read; driver error 302 */
#define IMG_RESULT_DRIVER_303 15          /* driver error 303 */
#define IMG_RESULT_DRIVER_304_305 19      /* driver errors 304 and 305 */
#define IMG_RESULT_VERTICES_CUT 23        /* driver error 301; message: cut to 2048 vertices */
#define IMG_RESULT_DRIVER_168 25          /* driver error 168 */
#define IMG_RESULT_DRIVER 26              /* any other driver error */
#define IMG_RESULT_NO_MEMORY 27           /* no memory, no driver library, driver error 300 */
#define IMG_RESULT_CANCELLED 61           /* cancelled by the user; driver error 901 */
#define IMG_RESULT_DRIVER_20 65           /* driver error 20 */
#define IMG_RESULT_EMPTY_PRIMITIVE 1281   /* negative vertex count, or text without characters */
#define IMG_RESULT_BAD_HEADER (-23)       /* header missing or unreadable; bad GDP number */
#define IMG_RESULT_UNHANDLED_OPCODE (-24) /* an opcode the interpreter does not handle */

/* ---- Status callback protocol ----------------------------------------------------------- */

/* Kinds of status call. */
#define IMG_STATUS_PROGRESS 0 /* code -1: range (a low, b high); code 0: percent in a */
#define IMG_STATUS_MESSAGE 1
#define IMG_STATUS_QUESTION 2
#define IMG_STATUS_ERROR 3
#define IMG_STATUS_RANGE_CODE (-1)
/* Asked after a non-zero answer to a progress report; a non-zero answer cancels. */
#define IMG_QUESTION_STOP 61
/* Number of 8-byte message values a report carries. */
#define IMG_MESSAGE_VALUES 10

/* The gate of every status call. A null callback yields 0. Otherwise the callback's answer,
 * except for a progress report (kind 0, code 0) answered non-zero: then the callback is asked
 * question 61 (kind 2, class 0, ten zero values) and that answer is yielded. */
IMG_API int CallGetSet_Status(StatusCallback callback, uint64_t context, int32_t kind,
                              int32_t code, int32_t a, int32_t b, int32_t cls, int64_t *args);

/* Sends one report of kind 1 to 3 with the code's class; 61 when the host answered non-zero,
 * else 0 (also when there is no callback). `args` is ten values or null. */
IMG_API int err_hand(FilterInstance *instance, int32_t code, int32_t kind, int64_t *args);

/* Reports of kind 3 (error), 2 (question) and 1 (message): the code, then exactly ten 8-byte
 * integer or pointer values. Call them through the macros below, which pad the values given
 * (up to ten) with zeros. Each returns 61 when the host answered non-zero, else 0. */
IMG_API int32_t tavgen_error(void *instance, int32_t code, ...);
IMG_API int32_t ask_yesno(void *instance, int32_t code, ...);
IMG_API int32_t message(void *instance, int32_t code, ...);

#define IMG_REPORT_VALUES_(code, v0, v1, v2, v3, v4, v5, v6, v7, v8, v9, ...)                 \
  (int32_t)(code), (int64_t)(v0), (int64_t)(v1), (int64_t)(v2), (int64_t)(v3), (int64_t)(v4), \
      (int64_t)(v5), (int64_t)(v6), (int64_t)(v7), (int64_t)(v8), (int64_t)(v9)
#define IMG_REPORT_PADDED_(...) IMG_REPORT_VALUES_(__VA_ARGS__, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)
/* IMG_TAVGEN_ERROR(instance, code [, up to ten values]) and the like. */
#define IMG_TAVGEN_ERROR(instance, ...) tavgen_error((instance), IMG_REPORT_PADDED_(__VA_ARGS__))
#define IMG_ASK_YESNO(instance, ...) ask_yesno((instance), IMG_REPORT_PADDED_(__VA_ARGS__))
#define IMG_MESSAGE(instance, ...) message((instance), IMG_REPORT_PADDED_(__VA_ARGS__))

/* lastError = code. */
IMG_API void set_err(FilterInstance *instance, int32_t code);

/* ---- Driver errors ---------------------------------------------------------------------- */

/* The result code of a driver error number (taken as unsigned 32 bits) and its detail. */
IMG_API int maperror(uint32_t number, int32_t detail);
/* Asks the driver for a pending error (inquireError into `record`, 16 bytes of room):
 * its result code, or 0 when none is pending. */
IMG_API int cgierror(FilterInstance *instance, drvError *record);

/* ---- Progress and abort ----------------------------------------------------------------- */

/* Reports percentDone and asks whether to stop: 61 (lastError cleared) or 0. */
IMG_API int esc_chk(FilterInstance *instance);
/* The check after every record: 61 when the user cancels; otherwise a pending driver error's
 * code (the error is reset in the driver), or 0. */
IMG_API int chk_esc(FilterInstance *instance);
/* The stream's length in bytes, its position kept; -1 when the position cannot be told. */
IMG_API int32_t FileLengthTavio(void *stream);
/* inputSize = FileLengthTavio(stream); returns it. */
IMG_API int32_t Get_File_Size_Tavio(void *stream, FilterInstance *instance);
/* percentDone = position * 100 / inputSize (100 when inputSize is 0 or -1). */
IMG_API void Get_Percent_Tavio(void *stream, FilterInstance *instance);

/* ---- The driver library ----------------------------------------------------------------- */

/* A loaded driver: its library, its context and its operation table. */
typedef struct DriverHandle {
  SharedLibRecord *library; /* the driver library's record */
  void *context;            /* first argument of every driver operation */
  void **table;             /* DRV_TABLE_SIZE operations indexed by slot */
} DriverHandle;

/* Loads a driver library (null: DRV_DEFAULT_LIBRARY, found with FindFilter; when it is not
 * found, "error: unable to find filter: <name>" goes to standard error) and obtains its
 * context and table. Returns the handle, or null. */
IMG_API DriverHandle *OpenGDSF(SharedLibRecord *library);
/* closeDriver, then releases the library and the handle; returns closeDriver's result. */
IMG_API int CloseGDSF(DriverHandle *handle);

/* ---- Device and picture ----------------------------------------------------------------- */

/* Announces the progress range, opens the workstation with the instance's device name, open
 * parameter, host value and status block, and activates it. A code found after opening or
 * after activation closes the workstation again; every code is reported and returned. */
IMG_API int OpenDevice(FilterInstance *instance);
/* Deactivates and closes the workstation. The close status's code wins over the
 * deactivation's; a pending 61 after deactivation is returned but not reported. 12 without a
 * driver. */
IMG_API int CloseDevice(FilterInstance *instance);
IMG_API int BeginPic(FilterInstance *instance, const char *name);
IMG_API int BeginPicBody(FilterInstance *instance);
IMG_API int EndPic(FilterInstance *instance); /* 0; no error check */

/* `rgb`: three bytes red, green, blue. Returns 0. */
IMG_API int SetBackgroundColor(FilterInstance *instance, const uint8_t *rgb);
/* Sends `count` colours (3 bytes each) from index `start`; 27 (reported) when memory is
 * short, else 0. */
IMG_API int SetColorTable(FilterInstance *instance, uint16_t start, int16_t count,
                          const uint8_t *rgb);
/* Sends the viewport; `extent` is four 8-byte slots x1, y1, x2, y2 (two DrvPoint), copied
 * whole when `wide` is set and as their low 16 bits when not. A mode other than 1 sends
 * scalingMode(mode, 1.0) first. Returns deviceViewport's result. */
IMG_API int SetViewport(FilterInstance *instance, int32_t wide, const DrvPoint extent[2],
                        uint16_t mode);
/* SetFarFontList with at most the first 32 names. */
IMG_API int SetFontList(FilterInstance *instance, int32_t count, const char *const *names);
/* Sends the font list: count 0, the font table's substitute names; count > 0, each name
 * mapped through the font table (a face or substitute name, compared case-insensitively,
 * becomes the entry's substitute name; an unknown name passes unchanged); count < 0, none. */
IMG_API int SetFarFontList(FilterInstance *instance, int32_t count, const char *const *names);
/* 0; the place where a font list of the driver's own would be set. */
IMG_API int SetDeviceFontList(FilterInstance *instance);

IMG_END_DECLS

#endif
