// Where the metafile stream stands, where its data ends, and moves that never step outside it.
#pragma once

#include <cstdint>

namespace img::gem {

// The stream's position, or -1 when it cannot tell.
int32_t streamPosition(void *stream);
// The number of data bytes of a file or memory stream; -1 when the stream cannot tell without
// moving (host streams, compound-document streams).
int32_t knownDataEnd(void *stream);
// True once the stream has reported an I/O failure.
bool streamFailed(void *stream);
// Places the stream at byte `target`. A target before the start, or beyond a known end of
// the data, fails without touching the stream. Landing exactly on the end of the data
// succeeds for every kind of stream (a read-only memory stream refuses an ordinary seek
// there). True on success.
bool moveStreamTo(void *stream, int64_t target);
// The number of data bytes of any stream: known for a file or memory stream, measured by a
// move to the end and back for the other kinds; -1 when the stream cannot tell.
int32_t measuredDataEnd(void *stream);
// Moves the stream by count bytes from where it stands, by the same rules. The end of a
// stream that does not know it (a host stream, which may let a move pass its end) is
// measured, so that a move outside the data fails for every kind of stream; only a stream
// that cannot tell its end answers for itself. A `dataEnd` of 0 or more is that end, already
// measured (the record loop measures it once per run). True on success.
bool skipStream(void *stream, int32_t count, int32_t dataEnd = -1);

}  // namespace img::gem
