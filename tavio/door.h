// The stream library's door for the layers built on it (the compound-document layer and the
// metafile reader): what they may ask of a stream and do with it without touching the
// record's buffer fields, which stay the stream library's own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tavio {

enum class Kind {
  Procedure,       // a callback or host-object stream, or a record the compound layer serves
  Memory,          // a memory block
  File,            // a file that can be positioned
  SequentialFile,  // a pipe or terminal: read and written strictly in sequence
};

// The stream's kind; `consultDocMode` makes a record with docMode set count as Procedure (as
// its reads and seeks do).
Kind kindOf(void *stream, bool consultDocMode);

// Where the stream's data ends (the block's data length, the file's size as last noted); -1
// when the stream does not know (procedures, pipes).
int64_t dataEnd(void *stream, bool consultDocMode);

// Reads and seeks of the stream's own file or memory block, exactly as tavRead and tavSeek
// make them for a record without docMode: the compound layer reads the container under a
// record it serves through these, and docMode stays set.
int32_t readData(void *stream, void *destination, int32_t count);
int32_t seekData(void *stream, int32_t offset, uint32_t whence);

// Reads `count` bytes at offset `offset` of a positionable file, on its descriptor (the
// buffer keeps mirroring the file; a C stream without one is read as a C stream); false for
// other kinds or unless all came.
bool readAt(void *stream, uint64_t offset, void *destination, size_t count);

// Writes `count` bytes at the stream's position, which moves past them. A positionable file
// with a descriptor takes a run its buffer has no room for in one call, together with the
// bytes its buffer still holds; other streams, and runs the buffer takes whole, go through
// tavWrite. False unless all were written.
bool writeRun(void *stream, const void *source, size_t count);

// An empty buffer at offset 0, as a record that has read nothing (the block stays).
void resetBuffer(void *stream);

// A fresh, zero-filled handle for a stream record, with room for what the stream library keeps
// beside the record; null when memory is short. Every record handle is made here.
void *newRecordHandle();

// A record copied whole from another one (a storage or stream of a container) starts an empty
// buffer: over a file, a block of its own, so that records never see each other's buffered
// bytes. False when memory is short (nothing is left to release).
bool startOwnBuffer(void *stream);
// Releases what startOwnBuffer took.
void releaseOwnBuffer(void *stream);

// The position tavSeek(stream, 0, TAV_SEEK_CURRENT) answers: read from the record of a file or
// memory stream, asked of the other kinds through tavSeek itself.
int32_t position(void *stream);

// True once the stream has recorded an I/O failure.
bool failed(void *stream);

// The next `count` bytes of a file or memory stream whose buffer holds them all: the position
// moves past them, `bigEndian` tells the stream's byte order, and their address is returned
// (valid until the next call on the stream). Null, with nothing moved, for the other kinds or
// when fewer are buffered: the caller then reads them through the ordinary calls.
const unsigned char *takeBuffered(void *stream, int32_t count, bool &bigEndian);

// The same without moving the position: the caller may then pass over up to `count` of them
// with passBuffered, or read them through the ordinary calls.
const unsigned char *peekBuffered(void *stream, int32_t count, bool &bigEndian);
// Moves the position of a file or memory stream past `count` bytes that peekBuffered has just
// shown, with no call on the stream between the two.
void passBuffered(void *stream, int32_t count);

}  // namespace tavio
