/* The stream library: one kind of handle over files, memory blocks, host procedures, host
 * stream objects and compound-document streams; a buffer of its own for files and memory;
 * typed values, lines and byte order; structures described by layout strings; file copying,
 * temporary names, base names and small allocations.
 *
 * A stream handle is a memory handle (platform.h) holding one StreamRecord, followed by a
 * little state private to the library: handles are made only by tavOpen and the storage
 * functions. tavOpen returns it, tavClose frees it; null is never a valid stream. Every
 * function that takes a stream accepts null and returns the error result named in its
 * comment. */
#ifndef IM_GEM2_TAVIO_H
#define IM_GEM2_TAVIO_H

#include <stdint.h>
#include <stdio.h>
#include "export.h"

IMG_BEGIN_DECLS

/* ---- Open flags (the third argument of tavOpen) -------------------------------------- */

/* Read an existing file (mode "r"). */
#define TAV_OPEN_READ 0x0000u
/* Low byte nonzero without bit 0x2: create or truncate, read and write (mode "w+"). */
#define TAV_OPEN_READWRITE 0x0001u
/* Low byte with bit 0x2: read and write an existing file (mode "r+"). */
#define TAV_OPEN_UPDATE 0x0002u
/* The bits that make a stream writable: only a writable stream may seek past its length, and
 * only a writable memory stream gets the end marker at close. */
#define TAV_OPEN_WRITABLE_MASK 0x0003u
/* Create: mode "w+" whatever the low byte; a memory stream starts empty; without a
 * descriptor the host's opener (global option 67) is tried first. */
#define TAV_OPEN_CREATE 0x1000u
/* Create or truncate, writable: the destination of tavCopy, temporary profiles. */
#define TAV_OPEN_CREATE_WRITE 0x1001u
/* Exactly this value: remove the named file; nothing is opened. */
#define TAV_OPEN_REMOVE 0x0200u
/* Exactly this value: test whether the named file can be opened for reading. */
#define TAV_OPEN_EXISTS 0x4000u
/* Adopt the descriptor's callback stream or C stream unchanged. */
#define TAV_OPEN_ADOPT 0xFFFFFFFFu

/* tavOpen with TAV_OPEN_EXISTS returns this (all bits set) when the file cannot be read. */
#define TAV_NOT_FOUND ((void *)(intptr_t)-1)

/* ---- Buffer, data and line formats ---------------------------------------------------- */

/* Size of the buffer block of a file stream. */
#define TAV_BUFFER_SIZE 12288
/* The byte a writable memory stream appends at close; opening for reading finds the end of
 * the data as the last nonzero byte of the block. */
#define TAV_MEMORY_END_MARKER 0xFFu

/* byteOrder: 1 big-endian in the stream; any other value little-endian. */
#define TAV_ORDER_LITTLE_ENDIAN 0u
#define TAV_ORDER_BIG_ENDIAN 1u
/* floatFormat: 1 signed 16.16 fixed point; any other value IEEE 754 single precision. */
#define TAV_FLOAT_IEEE 0u
#define TAV_FLOAT_FIXED_16_16 1u
/* lineFormat: the ending tavWriteLine writes; any value other than 1 and 2 writes CR LF. */
#define TAV_LINE_CRLF 0u
#define TAV_LINE_CR 1u
#define TAV_LINE_LF 2u

/* ---- Host procedures ------------------------------------------------------------------ */

/* Operations sent to a StreamCallback (the second argument). */
#define TAV_OP_OPEN 1u   /* stream: descriptor's source; data: the name; count: the flags */
#define TAV_OP_READ 2u   /* data: destination; count: bytes; result: bytes read */
#define TAV_OP_WRITE 3u  /* data: source; count: bytes; result: bytes written */
#define TAV_OP_SEEK 4u   /* data: address of the int32_t offset; count: whence 0, 1, 2 */
#define TAV_OP_CLOSE 5u  /* data: null; count: 0; result ignored */
#define TAV_OP_EXISTS 6u /* stream: null; data: the name (TAV_OPEN_EXISTS) */
#define TAV_OP_REMOVE 7u /* stream: null; data: the name (TAV_OPEN_REMOVE) */

/* A host procedure serving a callback stream. For TAV_OP_OPEN a null result declines the
 * open; any other result is the stream value passed first to every later call. */
typedef intptr_t (*StreamCallback)(void *stream, uint32_t op, void *data, uint32_t count);

/* A stream object made by the host's opener; its first six members are procedures, each
 * taking the object itself first. */
typedef struct HostStreamObject HostStreamObject;
struct HostStreamObject {
  int32_t (*close)(HostStreamObject *self);
  /* A result of TAV_HOST_READ_END makes tavRead yield 0; otherwise it yields *got. */
  int32_t (*read)(HostStreamObject *self, void *destination, int32_t count, uint32_t *got);
  int32_t (*write)(HostStreamObject *self, const void *source, int32_t count, uint32_t *written);
  int32_t (*seek)(HostStreamObject *self, uint32_t whence /* low 16 bits */, int32_t offset);
  int32_t (*tell)(HostStreamObject *self, uint32_t *position);
  /* Called with TAV_HOST_CONTROL_NAME right after the opener; nonzero empties the name. */
  int32_t (*control)(HostStreamObject *self, int32_t code, char *name);
};
#define TAV_HOST_READ_END (-9)
#define TAV_HOST_CONTROL_NAME 6

/* The host's opener, published as global option 67 (UT_OPTION_STREAM_OPENER, hostutil.h):
 * stores an object in *object and returns 0 on success. */
typedef int32_t (*HostStreamOpener)(HostStreamObject **object, char *name, uint32_t flags);

/* ---- Records -------------------------------------------------------------------------- */

/* How tavOpen opens a memory block or a host procedure, or what it adopts. */
typedef struct OpenDescriptor {
  void *source;            /* memory: address of the caller's variable holding the block's
                              locked address; callback: first argument of the open call */
  uint32_t size;           /* memory: block size; opening for reading stores the data length
                              (0xFFFFFFFF for a block of zero bytes only) */
  uint32_t growBy;         /* memory: bytes by which the block grows */
  FILE *file;              /* TAV_OPEN_ADOPT without callback: the C stream to adopt */
  StreamCallback callback; /* the host procedure; null when none */
  void *callbackStream;    /* TAV_OPEN_ADOPT with callback: the stream value to adopt */
} OpenDescriptor;

struct ContainerHeader; /* compound documents (storage.h) */
struct DirEntry;

/* The record a stream handle holds. The compound-document layer makes its storage and stream
 * records by copying a record whole, so its fields live here too; a plain stream has them
 * all zero. The stream layer touches none of them except docMode. */
typedef struct StreamRecord {
  FILE *file;              /* file streams: the open file; null for every other kind */
  void *buffer;            /* memory handle: a file stream's own 12288-byte block, or the
                              memory stream's caller's block */
  void **bufferAddress;    /* memory streams: the caller's variable holding the block's
                              address, rewritten whenever the block moves */
  int32_t pos;             /* index in the buffer of the next byte to read or write */
  int32_t last;            /* index of the last valid byte in the buffer; -1 when empty */
  int32_t limit;           /* highest index that may be written */
  int32_t base;            /* file offset of buffer byte 0; 0 for memory streams */
  int32_t next;            /* file offset where the next fill reads; -1 marks memory */
  int32_t dirty;           /* 1 when the buffer holds bytes not yet written */
  int32_t growBy;          /* memory streams: growth increment */
  int32_t length;          /* file: size in bytes (at open, after flushes), -1 for a pipe
                              or terminal, read and written strictly in sequence;
                              memory: index of the last data byte at open */
  void *writeBuffer;       /* compound streams being written: holder of the write buffer */
  StreamCallback callback; /* callback streams: the host procedure */
  void *hostStream;        /* callback: the stream value; host object: the HostStreamObject */
  uint32_t openFlags;      /* the flags given to tavOpen */
  uint32_t handedIn;       /* 1 when adopted (TAV_OPEN_ADOPT): tavClose leaves the file open */
  int32_t error;           /* 0; -1 once an I/O operation failed; nothing clears it */
  uint16_t byteOrder;      /* TAV_ORDER_...; 0 at open */
  uint16_t floatFormat;    /* TAV_FLOAT_...; 0 at open */
  uint16_t lineFormat;     /* TAV_LINE_...; LF for file and memory, CR LF for the others */
  struct ContainerHeader *header; /* compound: the container header, shared */
  uint32_t namedFile;      /* 1 when opened by a file name ("stdin", "stdout" included) */
  uint32_t docPos;         /* compound: position inside the record's stream */
  uint32_t ownsTables;     /* compound: 1 for a root storage record */
  uint32_t docMode;        /* nonzero: tavRead and tavSeek go to the compound layer */
  uint32_t isDocStream;    /* compound: 1 for a stream record, 0 for a storage record */
  uint32_t **fatTable;     /* compound: holder of the FAT array */
  uint32_t **miniFatTable; /* compound: holder of the MiniFAT array, or null */
  uint32_t miniStreamStart; /* compound: first sector of the mini stream */
  uint32_t startSector;    /* compound: first sector of the record's own entry */
  uint32_t docSize;        /* compound: size of the record's own entry */
  uint32_t childEntry;     /* compound: child of the record's own entry */
  void *streamHolder;      /* compound streams: the holder carrying the record's handle */
  uint32_t **difatTable;   /* compound: holder of the DIFAT array while a root opens/closes */
  uint32_t *dirEntryCount; /* compound, writing: number of directory entries, shared */
  int32_t entryIndex;      /* compound, writing: index of the record's own entry */
  struct DirEntry **directory; /* compound, writing: holder of the DirEntry array, shared */
  void *container;         /* compound, writing: stream handle of the container file */
} StreamRecord;

/* ---- Opening, closing, bytes ---------------------------------------------------------- */

/* Opens a stream and returns its handle, or null when it cannot be opened.
 * - descriptor null, name given: a file ("stdin" and "stdout" are the process's own);
 * - descriptor with a callback: a callback stream (op 1 declines with null: tavOpen null);
 * - descriptor without a callback, name null or empty: a memory stream over the block whose
 *   address *descriptor->source holds;
 * - TAV_OPEN_ADOPT: the descriptor's callback stream, or its C stream (left open at close);
 * - TAV_OPEN_CREATE without descriptor: the host's opener (global option 67) when published.
 * With TAV_OPEN_EXISTS: nonzero other than TAV_NOT_FOUND when the file can be read,
 * TAV_NOT_FOUND when not, or the callback's op 6 result. With TAV_OPEN_REMOVE: 1 when the
 * file was removed, 0 when not, the callback's op 7 result, or 1 when the host publishes an
 * opener (nothing removed). The name may be emptied by a host object's control call. */
IMG_API void *tavOpen(char *name, OpenDescriptor *descriptor, uint32_t flags);
/* Flushes and closes; frees the handle in every case. 0, the C library's close result for a
 * file, -1 when the last flush or the end marker failed; null: -1. */
IMG_API int32_t tavClose(void *stream);
/* Bytes read: fewer than count only at the end of the data; -1 on failure or a negative
 * count; null: 0. */
IMG_API int32_t tavRead(void *stream, void *destination, int32_t count);
/* Bytes written (count); 0 or -1 on failure; null or count <= 0: 0. */
IMG_API int32_t tavWrite(void *stream, const void *source, int32_t count);
/* The origins of a seek (tavSeek, a callback's TAV_OP_SEEK, a host object's seek); the same
 * values as the C library's SEEK_SET, SEEK_CUR and SEEK_END. */
#define TAV_SEEK_START 0u
#define TAV_SEEK_CURRENT 1u
#define TAV_SEEK_END 2u
/* The new position, or -1. From the start, the current position or the end (TAV_SEEK_...);
 * tavSeek(s, 0, TAV_SEEK_CURRENT) tells the position. Seeking inside the buffer does no I/O. */
IMG_API int32_t tavSeek(void *stream, int32_t offset, uint32_t whence);
/* n when n <= the stream's length, otherwise 0; null: 0. */
IMG_API int32_t tavCheckBuf(void *stream, int32_t n);
/* Refills a file stream's buffer at `next`: bytes put in (0 at the end and for memory
 * streams), -1 on failure. */
IMG_API int32_t FillTavIOBuf(void *stream);
/* Writes a file stream's pending bytes (their count, 0 when none) or grows a memory stream's
 * block (1); -1 on failure. */
IMG_API int32_t FlushTavIO(void *stream);
/* fseek then ftell: the new position, -1 when fseek fails. */
IMG_API int32_t unxSeek(FILE *file, int32_t offset, uint32_t whence);

/* ---- Typed values, lines, byte order (counts are numbers of values) ------------------- */

/* tavRead's result. */
IMG_API int32_t tavReadChar(void *stream, void *destination, uint32_t count);
/* count when all values came, 0 when fewer bytes came or count is 0. */
IMG_API int32_t tavReadShort(void *stream, void *destination, uint32_t count);
IMG_API int32_t tavReadLong(void *stream, void *destination, uint32_t count);
IMG_API int32_t tavReadFloat(void *stream, void *destination, uint32_t count);
IMG_API int32_t tavReadDouble(void *stream, void *destination, uint32_t count);
/* tavWrite's result. */
IMG_API int32_t tavWriteChar(void *stream, const void *source, uint32_t count);
/* count when all were written; 0 for count 0; else the first failed write's result. */
IMG_API int32_t tavWriteShort(void *stream, const void *source, uint32_t count);
IMG_API int32_t tavWriteLong(void *stream, const void *source, uint32_t count);
IMG_API int32_t tavWriteFloat(void *stream, const void *source, uint32_t count);
IMG_API int32_t tavWriteDouble(void *stream, const void *source, uint32_t count);
/* Reads one line ending in LF, CR or CR LF into buffer (max + 1 bytes for a terminator):
 * the characters stored (max when the line is longer; the rest stays for the next call), or
 * -1 at the end of the data (also after a last line without ending) and on failure. */
IMG_API int32_t tavReadLine(void *stream, char *buffer, int32_t max);
/* Writes count bytes of text, then the stream's line ending: the text write's result, or the
 * first ending write's result that was not 1. */
IMG_API int32_t tavWriteLine(void *stream, const char *text, uint32_t count);
/* The ending found from the current position (TAV_LINE_...), -1 when there is none; the
 * stream is back at position 0 afterwards. */
IMG_API int32_t tavGetLineFormat(void *stream);
/* Each returns 0. */
IMG_API int32_t tavSetLineFormat(void *stream, int32_t format);
IMG_API int32_t tavGetDataFormat(void *stream, uint16_t *byteOrder, uint16_t *floatFormat);
IMG_API int32_t tavSetDataFormat(void *stream, int32_t byteOrder, int32_t floatFormat);
/* Stores value into n bytes, least (LE) or most (BE) significant first; bytes beyond the
 * fourth are 0; nothing for n <= 0. */
IMG_API void tavNativeToLE(void *destination, uint32_t value, int32_t n);
IMG_API void tavNativeToBE(void *destination, uint32_t value, int32_t n);

/* ---- Structure layouts ---------------------------------------------------------------- */

/* Layout strings: items of an optional count and one of C S L F D (1, 2, 4, 4, 8 bytes,
 * aligned in memory to their size), [ ] (memory-only run), { } (group), ( | ) (union,
 * reading only), P (nothing, reading only); letters in either case. Fields lie packed in
 * the stream and where a 64-bit C compiler puts them in memory. */

/* Reads count structures: count, 0 (short read, or a character outside the layout
 * language) or -1 (failure). */
IMG_API int32_t tavReadStruct(void *stream, const char *layout, void *destination, uint32_t count);
/* Writes count structures: count, 0 or -1 (a count of 0 or above 0x0FFFFFFF, an offset
 * overflow, a failed write). */
IMG_API int32_t tavWriteStruct(void *stream, const char *layout, const void *source, uint32_t count);
/* 1, 2, 4 or 8: the alignment of the group or union at text, or of the whole layout. */
IMG_API int32_t GetPadWidth(const char *text);
/* text at a union's '(': stores its memory size and returns the position of its ')' (or of
 * the text's end). */
IMG_API const char *GetUnionSize(const char *text, uint32_t *size);

/* ---- Utilities ------------------------------------------------------------------------ */

/* Copies a file: bytes written minus bytes read (0 for a complete copy). */
IMG_API int32_t tavCopy(const char *sourceName, const char *destinationName);
/* Creates a new empty temporary file (mode 0600) in the host's temporary directory (or /tmp
 * when there is none or its path would not fit) and puts its path in nameBuffer, which takes
 * TAV_TEMP_NAME_SIZE bytes: 1, or 0 with an empty name (also when the host's opener took the
 * request). The caller reuses and removes the file. The first three arguments are ignored. */
#define TAV_TEMP_NAME_SIZE 260
IMG_API int32_t TAVGetTempFileName(const char *unusedPath, const char *unusedPrefix, uint32_t unusedNumber,
                                   char *nameBuffer);
/* The path's last component without its extension, in destination; returns destination. */
IMG_API char *s_getname(char *destination, const char *path);
/* A zero-filled block of size bytes (1 when size is 0); null when memory is short. */
IMG_API void *memalloc(uint32_t size);
/* Frees *pointer when not null and sets it to null; returns 0. */
IMG_API int32_t if_free(void **pointer);
/* The library's version text, "8.4.0". */
IMG_API extern const char tavxxxx_str[32];

IMG_END_DECLS

#endif
